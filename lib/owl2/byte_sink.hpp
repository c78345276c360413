// Where the document writers put their bytes: a sink takes them a piece at a time.
#pragma once

#include <string>
#include <string_view>

namespace owl2 {

// write returns false when the bytes could not be taken; a writer then stops and reports it.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool write(std::string_view bytes) = 0;
};

// Appends every piece to a string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  bool write(std::string_view bytes) override {
    out_.append(bytes);
    return true;
  }

 private:
  std::string& out_;
};

}  // namespace owl2
