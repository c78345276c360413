// Event stores keep the SSE events sent on each stream so that a client can resume a broken stream by sending
// the id of the last event it received (`Last-Event-ID`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mcp {

struct StoredEvent {
  std::string id;
  std::string data;
};

class EventStore {
 public:
  virtual ~EventStore() = default;
  // Keeps an event of `stream_id` and gives its id, unique across all streams of the store.
  virtual std::string store_event(std::string_view stream_id, std::string data) = 0;
  // The stream an event id belongs to, or nothing when the id is unknown (or has been dropped).
  virtual std::optional<std::string> stream_of(std::string_view event_id) const = 0;
  // The events of the same stream stored after `event_id`, oldest first.
  virtual std::vector<StoredEvent> events_after(std::string_view event_id) const = 0;
};

// Keeps the newest `capacity` events of all streams together in memory; older ones are dropped.
// Event ids read "<stream id>_<sequence number>".
class InMemoryEventStore final : public EventStore {
 public:
  explicit InMemoryEventStore(std::size_t capacity = 10'000) : capacity_(capacity) {}

  std::string store_event(std::string_view stream_id, std::string data) override;
  std::optional<std::string> stream_of(std::string_view event_id) const override;
  std::vector<StoredEvent> events_after(std::string_view event_id) const override;

 private:
  struct Entry {
    std::uint64_t sequence;
    std::string stream;
    std::string data;
  };
  const Entry* find(std::string_view event_id) const;  // caller holds the lock

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<Entry> events_;  // consecutive sequence numbers, oldest first
  std::uint64_t next_sequence_ = 1;
};

}  // namespace mcp
