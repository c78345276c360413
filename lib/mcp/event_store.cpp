/*
 * Keeps each session's events in a deque with consecutive sequence numbers. Storing appends and
 * then trims the front to stay within the byte and count budgets. Lookups parse the sequence back
 * out of an id and index straight into the deque. Each public method takes the one mutex.
 */
#include "mcp/event_store.hpp"

#include <charconv>

namespace mcp {

namespace {

std::string event_id(const std::string& stream, std::uint64_t sequence) {
  return stream + "_" + std::to_string(sequence);
}

}  // namespace

std::string InMemoryEventStore::store_event(std::string_view session_id, std::string_view stream_id,
                                            std::string data) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(std::string(session_id));
  if (it == sessions_.end()) it = sessions_.emplace(std::string(session_id), SessionLog{}).first;
  SessionLog& log = it->second;
  // The counter only moves forward while the session is kept, even as old entries are dropped, so
  // ids stay unique within it.
  const std::uint64_t sequence = log.next_sequence++;
  std::string id = event_id(std::string(stream_id), sequence);
  log.events.push_back(Entry{sequence, std::string(stream_id), std::move(data)});
  log.bytes += cost(log.events.back());
  // Oldest first; an event larger than the whole budget is not kept at all.
  while (!log.events.empty() && (log.bytes > max_bytes_ || log.events.size() > max_events_)) {
    log.bytes -= cost(log.events.front());
    log.events.pop_front();
  }
  return id;
}

const InMemoryEventStore::SessionLog* InMemoryEventStore::log_of(std::string_view session_id) const {
  auto it = sessions_.find(std::string(session_id));
  return it == sessions_.end() ? nullptr : &it->second;
}

const InMemoryEventStore::Entry* InMemoryEventStore::find(const SessionLog& log, std::string_view id) {
  // Splitting at the last underscore lets a stream id contain underscores: "a_b_7" gives stream
  // "a_b" and sequence 7.
  auto separator = id.rfind('_');
  if (separator == std::string_view::npos || log.events.empty()) return nullptr;
  std::uint64_t sequence = 0;
  auto digits = id.substr(separator + 1);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), sequence);
  // Trailing characters, or a number too large for uint64, make the id unknown.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return nullptr;
  std::uint64_t first = log.events.front().sequence;
  // Because sequences are consecutive, the entry sits at sequence minus the first kept one; with 5
  // to 9 kept, "s_7" reads position 2, while "s_3" was dropped and "s_10" is not stored yet.
  if (sequence < first || sequence - first >= log.events.size()) return nullptr;
  const Entry& entry = log.events[sequence - first];
  // An id whose number exists but belongs to another stream is treated as unknown.
  if (entry.stream != id.substr(0, separator)) return nullptr;
  return &entry;
}

std::optional<std::string> InMemoryEventStore::stream_of(std::string_view session_id, std::string_view id) const {
  std::lock_guard lock(mutex_);
  const SessionLog* log = log_of(session_id);
  const Entry* entry = log ? find(*log, id) : nullptr;
  if (!entry) return std::nullopt;
  return entry->stream;
}

std::vector<StoredEvent> InMemoryEventStore::events_after(std::string_view session_id, std::string_view id) const {
  std::lock_guard lock(mutex_);
  std::vector<StoredEvent> out;
  const SessionLog* log = log_of(session_id);
  const Entry* entry = log ? find(*log, id) : nullptr;
  if (!entry) return out;
  const auto& events = log->events;
  // The scan starts just past the found entry and keeps only the same stream, since one session's
  // log interleaves all its streams.
  for (std::size_t i = entry->sequence - events.front().sequence + 1; i < events.size(); ++i) {
    if (events[i].stream == entry->stream) out.push_back(StoredEvent{event_id(events[i].stream, events[i].sequence), events[i].data});
  }
  return out;
}

void InMemoryEventStore::forget_session(std::string_view session_id) {
  std::lock_guard lock(mutex_);
  sessions_.erase(std::string(session_id));
}

std::size_t InMemoryEventStore::bytes_of(std::string_view session_id) const {
  std::lock_guard lock(mutex_);
  const SessionLog* log = log_of(session_id);
  return log ? log->bytes : 0;
}

}  // namespace mcp
