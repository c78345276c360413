// The text of a reply (reply.hpp) produced buffer by buffer as the transport writes it: the same bytes as
// serialize(whole_message(reply)), with each streamed text escaped as its source gives its pieces (or copied, from a
// source that gives it escaped), so that neither the text nor the message is ever held whole. The buffers are of a
// bounded size and reused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/reply.hpp"

namespace mcp {

class MessageText {
 public:
  // A few hundred KiB: large enough that writing a buffer costs far more than filling it, small enough to stay in
  // the caches.
  static constexpr std::size_t default_buffer_bytes = std::size_t{256} << 10;
  // The smallest buffer: room for the longest step that cannot be cut (a character cut by a piece's end).
  static constexpr std::size_t min_buffer_bytes = 64;

  // The reply must outlive the text.
  explicit MessageText(const Reply& reply, std::size_t buffer_bytes = default_buffer_bytes);

  // The next buffer of the text, never larger than the buffer size and valid until the next call; empty at the end.
  std::string_view next();

 private:
  // Writes what it can of the current piece (or of the bytes carried over from the one before) into the buffer.
  void put_text(char*& at, const char* limit);

  const Reply& reply_;
  std::string frame_;                  // the message without its streamed texts
  std::vector<std::size_t> places_;    // where in the frame each streamed text stands
  std::size_t frame_at_ = 0;           // the next byte of the frame to give
  std::size_t text_ = 0;               // the streamed text under way or next
  std::unique_ptr<TextReader> reader_;  // reading text_, while it is under way
  std::string_view piece_;
  std::size_t piece_at_ = 0;
  // The last bytes of a piece that begin a character the next piece completes (at most three).
  char carry_[4] = {};
  std::size_t carried_ = 0;
  bool text_ended_ = false;  // the reader has given its last piece
  bool escaped_ = false;     // the reader gives the text escaped already
  std::vector<char> buffer_;
};

}  // namespace mcp
