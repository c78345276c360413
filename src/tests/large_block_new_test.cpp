// The program's operator new and delete (linked into this test as into the program): large blocks go to the pool
// and back, in every form of the operators; small, over-aligned and refused requests keep the standard behaviour.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/allocator.hpp"

namespace tavoro {
namespace {

// Every size and alignment the pool hands out is a multiple of this unit.
constexpr std::size_t unit = BlockPool::unit;

// Alignment is checked on the numeric address: it must divide evenly by the alignment.
bool aligned(const void* p, std::size_t alignment) { return reinterpret_cast<std::uintptr_t>(p) % alignment == 0; }

TEST(LargeBlockNew, LargeBlocksComeFromThePoolInEveryForm) {
  // make allocates and drop frees with the matching operator. drop is also given the size so that
  // the sized forms can pass it on.
  struct Case {
    const char* form;
    void* (*make)(std::size_t);
    void (*drop)(void*, std::size_t);
  };
  const Case cases[] = {
      {"new", [](std::size_t n) { return ::operator new(n); }, [](void* p, std::size_t) { ::operator delete(p); }},
      {"sized delete", [](std::size_t n) { return ::operator new(n); },
       [](void* p, std::size_t n) { ::operator delete(p, n); }},
      {"new[]", [](std::size_t n) { return ::operator new[](n); },
       [](void* p, std::size_t) { ::operator delete[](p); }},
      {"nothrow", [](std::size_t n) { return ::operator new(n, std::nothrow); },
       [](void* p, std::size_t) { ::operator delete(p, std::nothrow); }},
      {"aligned", [](std::size_t n) { return ::operator new(n, std::align_val_t{64}); },
       [](void* p, std::size_t n) { ::operator delete(p, n, std::align_val_t{64}); }},
  };
  BlockPool& pool = large_block_pool();
  for (const auto& c : cases) {
    // One exact unit, and one size just past three units, which must round up to four.
    for (std::size_t bytes : {unit, 3 * unit + 1}) {
      const std::size_t before = pool.used_bytes();
      void* p = c.make(bytes);
      ASSERT_NE(p, nullptr) << c.form;
      EXPECT_TRUE(aligned(p, unit)) << c.form << " " << bytes;
      // The pool's use grows by the size rounded up to whole units. For example, 3*unit+1 gives
      // (4*unit)/unit*unit, which is 4*unit.
      EXPECT_EQ(pool.used_bytes(), before + (bytes + unit - 1) / unit * unit) << c.form << " " << bytes;
      c.drop(p, bytes);
      // Freeing returns exactly what was taken, whichever form of delete is used.
      EXPECT_EQ(pool.used_bytes(), before) << c.form << " " << bytes;
    }
  }
}

TEST(LargeBlockNew, ContainersGrowThroughThePoolAndGiveBack) {
  BlockPool& pool = large_block_pool();
  const std::size_t before = pool.used_bytes();
  {
    std::string text;
    // 200,000 appends of 32 characters give 6,400,000 bytes, and every reallocation along the way
    // also passes through the pool.
    for (int i = 0; i < 200'000; ++i) text += "0123456789abcdefghijklmnopqrstuv";  // 6.4 MB, regrown many times
    std::vector<std::string> pieces(100'000, "a piece long enough to live on the heap");
    EXPECT_TRUE(aligned(text.data(), unit));
    EXPECT_GT(pool.used_bytes(), before);
    EXPECT_EQ(text.substr(text.size() - 4), "stuv");
  }
  // Once both containers are destroyed, the pool is back where it started, so nothing was kept.
  EXPECT_EQ(pool.used_bytes(), before);
}

TEST(LargeBlockNew, SmallOverAlignedAndRefusedRequestsAsUsual) {
  BlockPool& pool = large_block_pool();
  const std::size_t before = pool.used_bytes();
  // A request one byte short of a unit stays out of the pool.
  auto small = std::make_unique<char[]>(unit - 1);
  void* page_aligned = ::operator new(100, std::align_val_t{4096});
  void* beyond_unit = ::operator new(unit, std::align_val_t{2 * unit});
  EXPECT_EQ(pool.used_bytes(), before) << "only blocks of a unit or more, aligned to at most a unit, are the pool's";
  EXPECT_TRUE(aligned(page_aligned, 4096));
  EXPECT_TRUE(aligned(beyond_unit, 2 * unit));
  ::operator delete(page_aligned, std::align_val_t{4096});
  ::operator delete(beyond_unit, std::align_val_t{2 * unit});

  // A request of 2^62 bytes cannot be met. The nothrow forms return null, the plain form throws
  // std::bad_alloc, and the pool is left unchanged either way.
  const std::size_t too_large = std::size_t{1} << 62;
  EXPECT_EQ(::operator new(too_large, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](too_large, std::align_val_t{64}, std::nothrow), nullptr);
  EXPECT_THROW(static_cast<void>(::operator new(too_large)), std::bad_alloc);
  EXPECT_EQ(pool.used_bytes(), before);
}

}  // namespace
}  // namespace tavoro
