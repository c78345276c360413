#include "quorvel/reasoner/work_queues.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

WorkItem sub(std::uint32_t a, std::uint32_t b) { return {WorkKind::Subsumption, a, b, 0}; }

// Runs every context to the end; each item taken is logged as (running context, b), and `more` may push items
// for any context while one runs.
template <class More>
std::vector<std::pair<std::uint32_t, std::uint32_t>> run_all(WorkQueues& q, const More& more) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> log;
  while (q.next_context()) {
    while (!q.stack().empty()) {
      const WorkItem item = q.stack().back();
      q.stack().pop_back();
      EXPECT_EQ(item.a, q.running());
      log.emplace_back(q.running(), item.b);
      more(q, item);
    }
  }
  return log;
}

// The contexts pending when a round starts run one at a time in ascending id order, whatever order their items
// came in; a context that becomes pending during the round (here 1 and 7, while 3 runs) waits for the next one.
TEST(WorkQueues, ContextsRunInRoundsInAscendingOrder) {
  ContextInboxes inboxes(8, 1);
  WorkQueues q(inboxes);
  for (const WorkItem& item : {sub(5, 20), sub(3, 10), sub(5, 21), sub(3, 11)}) q.push(item);
  const auto log = run_all(q, [](WorkQueues& w, const WorkItem& item) {
    if (item.a == 3 && item.b == 10) {
      w.push(sub(7, 40));
      w.push(sub(1, 30));
    }
  });
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{3, 10}, {3, 11}, {5, 20},
                                                                          {5, 21}, {1, 30}, {7, 40}};
  EXPECT_EQ(log, expected);
}

// Items for the running context are taken before anything else; items for others wait, in order, even when that
// context has run already; nothing is lost or taken twice across many blocks of one inbox.
TEST(WorkQueues, PushesWhileRunning) {
  ContextInboxes inboxes(4, 1);
  WorkQueues q(inboxes);
  q.push(sub(1, 0));
  const auto log = run_all(q, [](WorkQueues& w, const WorkItem& item) {
    if (item.a == 1 && item.b == 0) {
      w.push(sub(1, 1));                                               // own: next
      for (std::uint32_t i = 0; i < 30; ++i) w.push(sub(2, 100 + i));  // other: later, in order
    }
    if (item.a == 2 && item.b == 100) w.push(sub(1, 2));  // back to a context that has run
  });
  std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{1, 0}, {1, 1}};
  for (std::uint32_t i = 0; i < 30; ++i) expected.emplace_back(2, 100 + i);
  expected.emplace_back(1, 2);
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(q.next_context());
}

// Four threads: each item (a, depth) posts two items of depth - 1 to other contexts, so 2^13 - 1 items spread over
// 64 contexts. Every item is taken exactly once, and no context ever runs on two threads at once.
TEST(WorkQueues, ThreadsShareTheContexts) {
  constexpr std::uint32_t contexts = 64;
  constexpr std::uint32_t depth = 12;
  constexpr std::uint32_t threads = 4;
  ContextInboxes inboxes(contexts, threads);
  std::vector<std::atomic<int>> in_use(contexts);
  std::atomic<std::uint32_t> taken{0};
  std::atomic<bool> overlap{false};
  auto run = [&](WorkQueues& q) {
    std::uint32_t current = contexts;
    while (q.next_context()) {
      if (q.running() != current) {
        if (current < contexts) in_use[current].fetch_sub(1);
        current = q.running();
        if (in_use[current].fetch_add(1) != 0) overlap = true;
      }
      while (!q.stack().empty()) {
        const WorkItem item = q.stack().back();
        q.stack().pop_back();
        taken.fetch_add(1);
        if (item.b == 0) continue;
        q.push({WorkKind::Subsumption, (item.a * 7 + 1) % contexts, item.b - 1, 0});
        q.push({WorkKind::Subsumption, (item.a * 5 + 3) % contexts, item.b - 1, 0});
      }
      // Ending a context happens inside next_context; leave the flag before asking for the next.
      in_use[current].fetch_sub(1);
      current = contexts;
    }
  };
  WorkQueues own(inboxes);
  own.push({WorkKind::Subsumption, 0, depth, 0});
  own.flush();
  {
    std::vector<std::jthread> others;
    for (std::uint32_t i = 1; i < threads; ++i) {
      others.emplace_back([&, i] {
        WorkQueues q(inboxes, i);
        run(q);
      });
    }
    run(own);
  }
  EXPECT_EQ(taken.load(), (1u << (depth + 1)) - 1);
  EXPECT_FALSE(overlap.load());
}

}  // namespace
}  // namespace quorvel
