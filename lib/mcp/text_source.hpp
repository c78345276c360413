// A text block produced when its message is written instead of before: a tool whose answer may be hundreds of MB
// hands over a source of the text, and the transport reads it piece by piece as it writes the message, so that
// the text is never held whole.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mcp {

// One reading of a text, from its start.
class TextReader {
 public:
  virtual ~TextReader() = default;
  // The next piece of the text, valid until the next call; empty once the whole text has been given (no piece
  // before the end is empty). Pieces may cut a UTF-8 sequence anywhere.
  virtual std::string_view next() = 0;
};

// A text that can be read any number of times, by several readers at once; it keeps alive what the text is made
// from.
class TextSource {
 public:
  virtual ~TextSource() = default;
  virtual std::unique_ptr<TextReader> read() const = 0;
  // A reader whose pieces are the text as it stands inside a JSON string (json_string.hpp's escapes, no quotes),
  // for a source that writes it so for less than escaping its text afterwards costs; nullptr when it does not.
  virtual std::unique_ptr<TextReader> read_escaped() const { return nullptr; }
  // The length of the text when the source knows it without reading it.
  virtual std::optional<std::size_t> size() const { return std::nullopt; }
};

// The whole text, for the few places that need it in one string.
std::string read_whole(const TextSource& source);

}  // namespace mcp
