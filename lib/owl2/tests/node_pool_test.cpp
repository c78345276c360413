// The node pool hands out distinct, aligned blocks, reuses released ones, and takes blocks released on other
// threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "owl2/node_pool.hpp"

namespace owl2 {
namespace {

TEST(NodePool, BlocksAreDistinctAlignedAndReused) {
  for (const std::size_t bytes :
       {std::size_t{1}, std::size_t{24}, std::size_t{264}, std::size_t{272}, largest_pooled_node}) {
    std::vector<void*> blocks;
    std::set<std::uintptr_t> seen;
    // More than one chunk's worth of the largest size, so that a chunk boundary is crossed.
    for (int i = 0; i < 5000; ++i) {
      void* p = allocate_node(bytes);
      const auto at = reinterpret_cast<std::uintptr_t>(p);
      ASSERT_EQ(at % (bytes % 16 == 0 ? 16 : 8), 0u) << bytes;
      ASSERT_TRUE(seen.insert(at).second) << bytes << ": block handed out twice";
      std::memset(p, 0xab, bytes);  // the whole block is usable
      blocks.push_back(p);
    }
    // Packed without overlap: neighbours lie at least a block apart.
    for (auto it = seen.begin(); std::next(it) != seen.end(); ++it) ASSERT_GE(*std::next(it) - *it, bytes) << bytes;
    release_node(blocks.back(), bytes);
    EXPECT_EQ(allocate_node(bytes), blocks.back()) << bytes << ": a released block is taken first";
    for (void* p : blocks) release_node(p, bytes);
  }
}

TEST(NodePool, BlocksReleasedOnAnotherThreadAreReused) {
  constexpr std::size_t bytes = 48;
  std::vector<void*> blocks(1000);
  std::thread([&] {
    for (auto& p : blocks) p = allocate_node(bytes);
  }).join();
  const std::set<void*> made(blocks.begin(), blocks.end());
  for (void* p : blocks) release_node(p, bytes);
  std::thread([&] {
    for (auto& p : blocks) p = allocate_node(bytes);
  }).join();
  EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()), made);
  for (void* p : blocks) release_node(p, bytes);
}

}  // namespace
}  // namespace owl2
