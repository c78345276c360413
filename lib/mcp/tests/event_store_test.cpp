#include <gtest/gtest.h>

#include "mcp/event_store.hpp"

namespace mcp {
namespace {

std::vector<std::string> data_of(const std::vector<StoredEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.data);
  return out;
}

TEST(McpEventStore, ReplaysOnlyTheSameStreamAfterTheGivenEvent) {
  InMemoryEventStore store;
  std::string a1 = store.store_event("a", "1");
  std::string b1 = store.store_event("b", "x");
  std::string a2 = store.store_event("a", "2");
  store.store_event("a", "3");
  EXPECT_NE(a1, b1);
  EXPECT_EQ(store.stream_of(a2), "a");
  EXPECT_EQ(store.stream_of(b1), "b");
  EXPECT_EQ(data_of(store.events_after(a1)), (std::vector<std::string>{"2", "3"}));
  EXPECT_TRUE(store.events_after(b1).empty());
  auto replayed = store.events_after(a1);
  EXPECT_EQ(replayed[0].id, a2);  // replayed events keep their ids
}

TEST(McpEventStore, UnknownAndDroppedIds) {
  InMemoryEventStore store(2);
  std::string first = store.store_event("s", "1");
  std::string second = store.store_event("s", "2");
  store.store_event("s", "3");  // drops the first
  for (std::string id : {first, std::string("s_99"), std::string("nonsense"), std::string("t_2"), std::string("s_"),
                         std::string("s_2x"), std::string("")}) {
    EXPECT_FALSE(store.stream_of(id).has_value()) << id;
    EXPECT_TRUE(store.events_after(id).empty()) << id;
  }
  EXPECT_EQ(data_of(store.events_after(second)), (std::vector<std::string>{"3"}));
}

}  // namespace
}  // namespace mcp
