// How the process asks the C library's allocator for memory.
#pragma once

namespace tavoro {

// Each SPARQL call renders, parses and indexes tens or hundreds of MB that it then frees; mapped afresh every call,
// those pages cost as much to fault in as the work done on them. Set up here, the allocator's main arena (the one of
// the main thread) takes every block, however large, from its heap, and keeps up to a GiB of freed memory at the
// top of it for reuse instead of giving it back to the system. The arenas of the other threads cannot: each maps a
// block above 64 MiB on its own and unmaps it when it is freed, and unmaps each 64 MiB piece of its heap once all
// of it is free; so the server runs its SPARQL calls on the main thread (see main.cpp).
// Called once at start-up, before any other thread runs.
void keep_freed_memory_for_reuse();

}  // namespace tavoro
