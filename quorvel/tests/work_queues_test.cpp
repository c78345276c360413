#include "quorvel/reasoner/work_queues.hpp"

#include <gtest/gtest.h>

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

TEST(WorkQueues, ContextsRunOneAtATimeInTheOrderTheyBecamePending) {
  WorkQueues q(8);
  for (const WorkItem& item : {sub(3, 10), sub(5, 20), sub(3, 11), sub(5, 21), sub(3, 12)}) q.push(item);
  const auto log = run_all(q, [](WorkQueues&, const WorkItem&) {});
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{3, 10}, {3, 11}, {3, 12}, {5, 20}, {5, 21}};
  EXPECT_EQ(log, expected);
}

// Items for the running context are taken before anything else; items for others wait, in order, even when that
// context has run already; nothing is lost or taken twice across many blocks of one inbox.
TEST(WorkQueues, PushesWhileRunning) {
  WorkQueues q(4);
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

}  // namespace
}  // namespace quorvel
