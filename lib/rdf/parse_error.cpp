/*
 * Formats the message with its position, or alone when the line is unknown (0).
 */
#include "rdf/parse_error.hpp"

#include <fmt/format.h>

namespace rdf {

std::string ParseError::display() const {
  if (line == 0) return "Parsing Error: " + message;
  return fmt::format("Parsing Error: {} (line {}, column {})", message, line, column);
}

}  // namespace rdf
