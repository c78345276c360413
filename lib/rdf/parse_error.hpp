// The error value every reader of this library returns: a reason and the position where it was found.
#pragma once

#include <cstddef>
#include <string>

namespace rdf {

struct ParseError {
  std::string message;   // the reason, without position
  std::size_t line = 0;  // 1-based; 0 when unknown
  std::size_t column = 0;

  // "Parsing Error: <reason> (line L, column C)": the text callers show.
  std::string display() const;
};

}  // namespace rdf
