// BlockPool: blocks come back to the next request, split and joined by address, within the bound on what is kept,
// and stay whole while many threads take and give back blocks at once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "util/block_pool.hpp"

namespace tavoro {
namespace {

constexpr std::size_t unit = BlockPool::unit;

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(BlockPool, SizesRoundUpToWholeUnitsAtAlignedAddresses) {
  struct Case {
    std::size_t bytes;
    std::size_t size;
  };
  const Case cases[] = {{0, unit},        {1, unit},           {unit - 1, unit},
                        {unit, unit},     {unit + 1, 2 * unit}, {5 * unit, 5 * unit}};
  BlockPool pool(0);
  for (const auto& c : cases) {
    void* block = pool.allocate(c.bytes);
    ASSERT_NE(block, nullptr) << c.bytes;
    EXPECT_EQ(address(block) % unit, 0u) << c.bytes;
    EXPECT_EQ(pool.used_bytes(), c.size) << c.bytes;
    std::memset(block, 0xA5, c.size);  // all of it is there to write
    EXPECT_TRUE(pool.deallocate(block));
    EXPECT_EQ(pool.used_bytes(), 0u);
  }
  EXPECT_EQ(pool.allocate(~std::size_t{0} - 1), nullptr) << "a size past what an address holds";
}

TEST(BlockPool, GivenBackBlocksServeTheNextRequestsSplitAndJoined) {
  BlockPool pool(64 * unit);
  char* whole = static_cast<char*>(pool.allocate(8 * unit));
  ASSERT_NE(whole, nullptr);
  whole[0] = 'w';
  ASSERT_TRUE(pool.deallocate(whole));
  EXPECT_EQ(pool.kept_bytes(), 8 * unit);

  // Two smaller requests split the kept block, lowest address first; what they leave stays kept.
  char* front = static_cast<char*>(pool.allocate(3 * unit));
  char* back = static_cast<char*>(pool.allocate(4 * unit));
  EXPECT_EQ(front, whole);
  EXPECT_EQ(back, whole + 3 * unit);
  EXPECT_EQ(front[0], 'w') << "a kept block is handed out as it was left, not mapped afresh";
  EXPECT_EQ(pool.kept_bytes(), unit);

  // Given back in either order, the pieces join again into the whole block.
  ASSERT_TRUE(pool.deallocate(front));
  ASSERT_TRUE(pool.deallocate(back));
  EXPECT_EQ(pool.kept_bytes(), 8 * unit);
  EXPECT_EQ(pool.allocate(8 * unit), whole);
  EXPECT_EQ(pool.kept_bytes(), 0u);
  EXPECT_TRUE(pool.deallocate(whole));
}

TEST(BlockPool, KeepsNoMoreThanItsBoundNorMoreThanWasInUseAtOnce) {
  BlockPool pool(3 * unit);
  char* block = static_cast<char*>(pool.allocate(8 * unit));
  ASSERT_TRUE(pool.deallocate(block));
  // The low part of the block stays, up to the bound.
  EXPECT_EQ(pool.kept_bytes(), 3 * unit);
  EXPECT_EQ(pool.allocate(3 * unit), block);
  ASSERT_TRUE(pool.deallocate(block));

  // A request that no kept block meets is mapped afresh, and as much kept memory is given back for it.
  char* larger = static_cast<char*>(pool.allocate(4 * unit));
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(pool.kept_bytes(), 0u);
  EXPECT_EQ(pool.used_bytes(), 4 * unit);
  ASSERT_TRUE(pool.deallocate(larger));
  EXPECT_EQ(pool.kept_bytes(), 3 * unit);
}

TEST(BlockPool, RefusesAddressesItDidNotHandOut) {
  BlockPool pool(8 * unit);
  char* block = static_cast<char*>(pool.allocate(2 * unit));
  void* heap = std::malloc(64);
  int local = 0;
  EXPECT_FALSE(pool.deallocate(heap));
  EXPECT_FALSE(pool.deallocate(&local));
  EXPECT_FALSE(pool.deallocate(block + unit)) << "inside a block";
  EXPECT_TRUE(pool.deallocate(block));
  EXPECT_FALSE(pool.deallocate(block)) << "given back twice";
  EXPECT_EQ(pool.kept_bytes(), 2 * unit);
  std::free(heap);
}

// Threads take blocks of assorted sizes, fill them with their own mark, check the mark and give them back; no block
// is handed to two at once, and at the end all is kept or unmapped within the bound.
TEST(BlockPool, ManyThreadsShareOnePool) {
  constexpr std::size_t bound = 16 * unit;
  BlockPool pool(bound);
  std::vector<std::thread> threads;
  std::vector<int> broken(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&pool, &broken, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int round = 0; round < 200; ++round) {
        const std::size_t bytes = (random() % 3 + 1) * unit - random() % 2;
        auto* block = static_cast<unsigned char*>(pool.allocate(bytes));
        if (block == nullptr) {
          ++broken[t];
          continue;
        }
        const auto mark = static_cast<unsigned char>(t * 31 + round);
        block[0] = mark;
        block[bytes / 2] = mark;
        block[bytes - 1] = mark;
        std::this_thread::yield();
        if (block[0] != mark || block[bytes / 2] != mark || block[bytes - 1] != mark) ++broken[t];
        if (!pool.deallocate(block)) ++broken[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(broken[t], 0) << "thread " << t;
  EXPECT_EQ(pool.used_bytes(), 0u);
  EXPECT_LE(pool.kept_bytes(), bound);
}

}  // namespace
}  // namespace tavoro
