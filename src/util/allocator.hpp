// How the process asks for memory: the C library's allocator set up for reuse, and the pool of large blocks that
// the program's operator new draws on (util/large_block_new.cpp).
#pragma once

#include <cstddef>

#include "util/block_pool.hpp"

namespace tavoro {

// The bounds on what an idle process keeps of the memory its calls freed, besides its loaded files.
// Of large blocks, in the pool: a SPARQL call over half a million axioms frees about 400 MB of them, or 1.5 GB when
// its answer has two million rows; a call that needs more than is kept maps the rest afresh, in huge pages.
inline constexpr std::size_t kept_large_block_bytes = std::size_t{512} << 20;
// Of small blocks, at the top of the main arena's heap: an evaluation whose two million rows are decoded into terms
// frees about 600 MB of them, which would otherwise be faulted in again each time.
inline constexpr std::size_t kept_heap_bytes = std::size_t{1} << 30;

// Each SPARQL call renders, parses and indexes tens or hundreds of MB that it then frees; mapped afresh every call,
// those pages cost as much to fault in as the work done on them. Set up here, the allocator's main arena (the one of
// the main thread) takes every block from its heap and keeps up to kept_heap_bytes freed at the top of it for reuse
// instead of giving it back to the system. The arenas of the other threads cannot: each unmaps every 64 MiB piece
// of its heap once all of it is free. So the server runs its SPARQL calls on the main thread (see main.cpp), and
// blocks of 2 MiB and more come from large_block_pool() on every thread.
// Called once at start-up, before any other thread runs.
void keep_freed_memory_for_reuse();

// The process's pool of large blocks, keeping up to kept_large_block_bytes. Made on first use, which may come before any
// static object is made, and never destroyed, since blocks are given back until the process ends.
BlockPool& large_block_pool();

}  // namespace tavoro
