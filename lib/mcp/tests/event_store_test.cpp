#include <gtest/gtest.h>

#include "mcp/event_store.hpp"

namespace mcp {
namespace {

std::vector<std::string> data_of(const std::vector<StoredEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.data);
  return out;
}

TEST(McpEventStore, ReplaysOnlyTheSameStreamOfTheSameSessionAfterTheGivenEvent) {
  InMemoryEventStore store;
  std::string a1 = store.store_event("s", "a", "1");
  std::string b1 = store.store_event("s", "b", "x");
  std::string a2 = store.store_event("s", "a", "2");
  store.store_event("s", "a", "3");
  EXPECT_NE(a1, b1);
  EXPECT_EQ(store.stream_of("s", a2), "a");
  EXPECT_EQ(store.stream_of("s", b1), "b");
  EXPECT_EQ(data_of(store.events_after("s", a1)), (std::vector<std::string>{"2", "3"}));
  EXPECT_TRUE(store.events_after("s", b1).empty());
  auto replayed = store.events_after("s", a1);
  EXPECT_EQ(replayed[0].id, a2);  // replayed events keep their ids
  // Another session neither sees these ids nor disturbs them.
  store.store_event("t", "a", "other");
  EXPECT_FALSE(store.stream_of("t", a2).has_value());
  EXPECT_TRUE(store.events_after("t", a1).empty());
  EXPECT_EQ(data_of(store.events_after("s", a1)), (std::vector<std::string>{"2", "3"}));
}

TEST(McpEventStore, UnknownAndDroppedIds) {
  InMemoryEventStore store(InMemoryEventStore::default_max_bytes, 2);
  std::string first = store.store_event("q", "s", "1");
  std::string second = store.store_event("q", "s", "2");
  store.store_event("q", "s", "3");  // drops the first
  for (std::string id : {first, std::string("s_99"), std::string("nonsense"), std::string("t_2"), std::string("s_"),
                         std::string("s_2x"), std::string("")}) {
    EXPECT_FALSE(store.stream_of("q", id).has_value()) << id;
    EXPECT_TRUE(store.events_after("q", id).empty()) << id;
  }
  EXPECT_EQ(data_of(store.events_after("q", second)), (std::vector<std::string>{"3"}));
}

TEST(McpEventStore, BytesPerSessionAreBoundedOldestFirstAndFreedWithTheSession) {
  // 100 bytes per session; an event costs its stream id (1 byte here) and its data.
  InMemoryEventStore store(100);
  const std::string forty(39, 'x');
  std::string e1 = store.store_event("big", "s", forty);
  std::string e2 = store.store_event("big", "s", forty);
  EXPECT_EQ(store.bytes_of("big"), 80u);
  store.store_event("big", "s", forty);  // 120 bytes: the oldest goes
  EXPECT_EQ(store.bytes_of("big"), 80u);
  EXPECT_FALSE(store.stream_of("big", e1).has_value());
  EXPECT_EQ(data_of(store.events_after("big", e2)), std::vector<std::string>{forty});

  // One event over the whole budget is not kept, and takes the older ones with it.
  std::string huge = store.store_event("big", "s", std::string(200, 'y'));
  EXPECT_FALSE(store.stream_of("big", huge).has_value());
  EXPECT_EQ(store.bytes_of("big"), 0u);

  // Sessions have budgets of their own, and an ended session's events are gone.
  store.store_event("small", "s", "z");
  store.store_event("other", "s", forty);
  store.store_event("other", "s", forty);
  EXPECT_EQ(store.bytes_of("small"), 2u);
  store.forget_session("small");
  EXPECT_EQ(store.bytes_of("small"), 0u);
  EXPECT_EQ(store.bytes_of("other"), 80u);
}

}  // namespace
}  // namespace mcp
