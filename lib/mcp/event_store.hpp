// Event stores keep the SSE events sent on each stream of a session so that a client can resume a broken stream
// by sending the id of the last event it received (`Last-Event-ID`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mcp {

struct StoredEvent {
  std::string id;
  std::string data;
};

class EventStore {
 public:
  virtual ~EventStore() = default;
  // Keeps an event of `stream_id` in `session_id` and gives its id, unique within the session.
  virtual std::string store_event(std::string_view session_id, std::string_view stream_id, std::string data) = 0;
  // The stream of the session that an event id belongs to, or nothing when the id is unknown (or dropped).
  virtual std::optional<std::string> stream_of(std::string_view session_id, std::string_view event_id) const = 0;
  // The events of the same stream stored after `event_id`, oldest first.
  virtual std::vector<StoredEvent> events_after(std::string_view session_id, std::string_view event_id) const = 0;
  // Drops every event of a session that has ended.
  virtual void forget_session(std::string_view session_id) = 0;
};

// Keeps, per session, the newest events that fit in `max_bytes_per_session` and `max_events_per_session`; older
// ones are dropped first (a client can then no longer resume from them). Event ids read
// "<stream id>_<sequence number>".
class InMemoryEventStore final : public EventStore {
 public:
  static constexpr std::size_t default_max_bytes = std::size_t{64} << 20;  // 64 MiB per session
  static constexpr std::size_t default_max_events = 10'000;                 // per session

  explicit InMemoryEventStore(std::size_t max_bytes_per_session = default_max_bytes,
                              std::size_t max_events_per_session = default_max_events)
      : max_bytes_(max_bytes_per_session), max_events_(max_events_per_session) {}

  std::string store_event(std::string_view session_id, std::string_view stream_id, std::string data) override;
  std::optional<std::string> stream_of(std::string_view session_id, std::string_view event_id) const override;
  std::vector<StoredEvent> events_after(std::string_view session_id, std::string_view event_id) const override;
  void forget_session(std::string_view session_id) override;

  // The bytes kept for a session (its events' data and stream ids), for tests and diagnostics.
  std::size_t bytes_of(std::string_view session_id) const;

 private:
  struct Entry {
    std::uint64_t sequence;
    std::string stream;
    std::string data;
  };
  struct SessionLog {
    std::deque<Entry> events;  // consecutive sequence numbers, oldest first
    std::uint64_t next_sequence = 1;
    std::size_t bytes = 0;
  };
  static std::size_t cost(const Entry& e) { return e.stream.size() + e.data.size(); }
  const SessionLog* log_of(std::string_view session_id) const;                          // caller holds the lock
  static const Entry* find(const SessionLog& log, std::string_view event_id);          // caller holds the lock

  std::size_t max_bytes_;
  std::size_t max_events_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, SessionLog> sessions_;
};

}  // namespace mcp
