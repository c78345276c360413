// How the process asks the C library's allocator for memory.
#pragma once

namespace tavoro {

// Every block, however large, comes from the heap, and up to a GiB of freed memory at its top is kept for reuse
// instead of being given back to the system. Each SPARQL call renders, parses and indexes tens or hundreds of MB
// that it then frees; mapped afresh every call, those pages cost as much to fault in as the work done on them.
// Called once at start-up, before any other thread runs.
void keep_freed_memory_for_reuse();

}  // namespace tavoro
