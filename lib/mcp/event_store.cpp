#include "mcp/event_store.hpp"

#include <charconv>

namespace mcp {

namespace {

std::string event_id(const std::string& stream, std::uint64_t sequence) {
  return stream + "_" + std::to_string(sequence);
}

}  // namespace

std::string InMemoryEventStore::store_event(std::string_view stream_id, std::string data) {
  std::lock_guard lock(mutex_);
  std::uint64_t sequence = next_sequence_++;
  events_.push_back(Entry{sequence, std::string(stream_id), std::move(data)});
  while (events_.size() > capacity_) events_.pop_front();
  return event_id(events_.back().stream, sequence);
}

const InMemoryEventStore::Entry* InMemoryEventStore::find(std::string_view id) const {
  auto separator = id.rfind('_');
  if (separator == std::string_view::npos || events_.empty()) return nullptr;
  std::uint64_t sequence = 0;
  auto digits = id.substr(separator + 1);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), sequence);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return nullptr;
  std::uint64_t first = events_.front().sequence;
  if (sequence < first || sequence - first >= events_.size()) return nullptr;
  const Entry& entry = events_[sequence - first];
  if (entry.stream != id.substr(0, separator)) return nullptr;
  return &entry;
}

std::optional<std::string> InMemoryEventStore::stream_of(std::string_view id) const {
  std::lock_guard lock(mutex_);
  const Entry* entry = find(id);
  if (!entry) return std::nullopt;
  return entry->stream;
}

std::vector<StoredEvent> InMemoryEventStore::events_after(std::string_view id) const {
  std::lock_guard lock(mutex_);
  std::vector<StoredEvent> out;
  const Entry* entry = find(id);
  if (!entry) return out;
  for (std::size_t i = entry->sequence - events_.front().sequence + 1; i < events_.size(); ++i) {
    if (events_[i].stream == entry->stream) out.push_back(StoredEvent{event_id(events_[i].stream, events_[i].sequence), events_[i].data});
  }
  return out;
}

}  // namespace mcp
