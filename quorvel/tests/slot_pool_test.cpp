#include "quorvel/model/slot_pool.hpp"

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel/model/flat_table.hpp"

namespace quorvel {
namespace {

struct Block {
  std::byte* p;
  std::size_t bytes;
  std::uint8_t mark;
};

bool holds(const Block& b) {
  for (std::size_t i = 0; i < b.bytes; i += 61) {
    if (b.p[i] != std::byte{b.mark}) return false;
  }
  return b.p[b.bytes - 1] == std::byte{b.mark};
}

// Blocks of every size the tables and lists ask for, from a few bytes to several huge pages (odd sizes included),
// live side by side: each is aligned, none overlaps another, and a released block's room serves later requests
// without disturbing the blocks still held.
TEST(SlotPool, BlocksAreDisjointAndReused) {
  const std::vector<std::size_t> sizes = {1, 12, 16, 17, 48, 100, 4096, 5000, 65536, 300000, (2u << 20) + 8,
                                          (5u << 20) + 3, 9u << 20};
  std::vector<Block> live;
  std::uint8_t mark = 1;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t bytes : sizes) {
      auto* p = static_cast<std::byte*>(allocate_slots(bytes));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << bytes;
      std::memset(p, mark, bytes);
      live.push_back({p, bytes, mark++});
    }
    // Give back every other block; the next round takes their room.
    std::vector<Block> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      if (i % 2 == 0) {
        release_slots(live[i].p, live[i].bytes);
      } else {
        kept.push_back(live[i]);
      }
    }
    live = kept;
    for (const Block& b : live) ASSERT_TRUE(holds(b)) << b.bytes;
  }
  for (const Block& b : live) release_slots(b.p, b.bytes);
}

// Tables are built on one thread and dropped on another, and threads end while blocks they handed out are still in
// use: the blocks stay valid and are never handed to two owners.
TEST(SlotPool, TablesMoveBetweenThreads) {
  auto build = [](std::uint32_t seed, std::uint32_t n) {
    std::vector<IdSet> sets(64);
    for (std::uint32_t i = 0; i < n; ++i) sets[(i * 7 + seed) % 64].insert(i * 3 + seed);
    return sets;
  };
  auto check = [](const std::vector<IdSet>& sets, std::uint32_t seed, std::uint32_t n) {
    std::uint32_t total = 0;
    for (std::size_t s = 0; s < sets.size(); ++s) {
      for (std::uint32_t k : sets[s]) {
        const std::uint32_t i = (k - seed) / 3;
        if ((k - seed) % 3 != 0 || i >= n || (i * 7 + seed) % 64 != s) return false;
        ++total;
      }
    }
    return total == n;
  };
  std::vector<std::vector<IdSet>> made(4);
  for (int generation = 0; generation < 3; ++generation) {
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < made.size(); ++t) {
      threads.emplace_back([&, t] {
        std::vector<IdSet> mine = build(t, 2000 + 500 * t);
        std::vector<IdSet> scratch = build(t + 100, 3000);  // released on this thread before it ends
        EXPECT_TRUE(check(scratch, t + 100, 3000));
        made[t] = std::move(mine);
      });
    }
    for (std::thread& th : threads) th.join();
    std::vector<IdSet> here = build(9, 4000);  // drawn while the others' blocks are alive
    for (std::uint32_t t = 0; t < made.size(); ++t) {
      EXPECT_TRUE(check(made[t], t, 2000 + 500 * t)) << "thread " << t << ", generation " << generation;
    }
    EXPECT_TRUE(check(here, 9, 4000));
    for (auto& m : made) m.clear();  // released on this thread
  }
}

}  // namespace
}  // namespace quorvel
