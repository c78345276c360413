#include "mcp/message_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mcp/json_string.hpp"
#include "mcp/json_text.hpp"

namespace mcp {

namespace {

// Room for the carried bytes and the next piece's first bytes, escaped (seven bytes, at most six each), plus the
// closing quote; no step of a text ever needs more.
constexpr std::size_t seam_room = MessageText::min_buffer_bytes;

}  // namespace

MessageText::MessageText(const Reply& reply, std::size_t buffer_bytes)
    : reply_(reply), buffer_(std::max(buffer_bytes, min_buffer_bytes)) {
  frame_ = serialize_frame(reply.message, places_);
  if (places_.size() != reply.texts.size()) std::abort();  // placeholders and sources disagree
}

std::string_view MessageText::next() {
  char* const start = buffer_.data();
  char* at = start;
  const char* const limit = start + buffer_.size();
  for (;;) {
    if (!reader_) {
      // The frame up to the next text, or to its end.
      const std::size_t stop = text_ < places_.size() ? places_[text_] : frame_.size();
      const std::size_t n = std::min(stop - frame_at_, static_cast<std::size_t>(limit - at));
      std::memcpy(at, frame_.data() + frame_at_, n);
      frame_at_ += n;
      at += n;
      if (frame_at_ < stop || text_ == places_.size() || at == limit) break;
      *at++ = '"';
      reader_ = reply_.texts[text_]->read_escaped();
      escaped_ = reader_ != nullptr;
      if (!escaped_) reader_ = reply_.texts[text_]->read();
      piece_ = {};
      piece_at_ = 0;
      carried_ = 0;
      text_ended_ = false;
      continue;
    }
    if (piece_at_ < piece_.size()) {
      const char* const before = at;
      put_text(at, limit);
      if (at == before && piece_at_ < piece_.size()) break;  // no room for the next step
      continue;
    }
    if (!text_ended_) {
      piece_ = reader_->next();
      piece_at_ = 0;
      text_ended_ = piece_.empty();
      continue;
    }
    // The text's end: what was carried is written as the end of the string, then the closing quote.
    if (static_cast<std::size_t>(limit - at) < seam_room) break;
    at = escape_json_bytes(std::string_view(carry_, carried_), 0, at, limit, false).written;
    *at++ = '"';
    reader_.reset();
    ++text_;
  }
  return std::string_view(start, static_cast<std::size_t>(at - start));
}

void MessageText::put_text(char*& at, const char* limit) {
  if (escaped_) {
    const std::size_t n = std::min(piece_.size() - piece_at_, static_cast<std::size_t>(limit - at));
    std::memcpy(at, piece_.data() + piece_at_, n);
    piece_at_ += n;
    at += n;
    return;
  }
  if (carried_ > 0) {
    // The character the last piece began is completed from this one: the carried bytes and the first few of this
    // piece are escaped together, in room enough for all of them.
    if (static_cast<std::size_t>(limit - at) < seam_room) return;
    char seam[8];
    const std::size_t taken = std::min<std::size_t>(4, piece_.size() - piece_at_);
    std::memcpy(seam, carry_, carried_);
    std::memcpy(seam + carried_, piece_.data() + piece_at_, taken);
    const std::size_t length = carried_ + taken;
    const auto [read, written] = escape_json_bytes(std::string_view(seam, length), 0, at, limit, true);
    at = written;
    if (read >= carried_) {
      // The rest of the seam lies in this piece, which goes on from there.
      piece_at_ += read - carried_;
      carried_ = 0;
    } else {
      // This piece was too short to complete the character: all of it is carried on.
      carried_ = length - read;
      std::memmove(carry_, seam + read, carried_);
      piece_at_ += taken;
    }
    return;
  }
  const auto [read, written] = escape_json_bytes(piece_, piece_at_, at, limit, true);
  piece_at_ = read;
  at = written;
  if (piece_at_ < piece_.size() && static_cast<std::size_t>(limit - at) >= escape_step_room) {
    // Stopped before a character that the piece cuts short: its bytes wait for the next piece.
    carried_ = piece_.size() - piece_at_;
    std::memcpy(carry_, piece_.data() + piece_at_, carried_);
    piece_at_ = piece_.size();
  }
}

}  // namespace mcp
