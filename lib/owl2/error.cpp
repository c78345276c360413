/*
 * Renders a library error as a one-line message prefixed by its kind; unlisted kinds give the bare
 * message.
 */
#include "owl2/error.hpp"

namespace owl2 {

std::string OwlLibraryError::display() const {
  switch (kind) {
    case OwlErrorKind::Io: return "IO Error: " + message;
    case OwlErrorKind::Parsing:
      // A line of 0 stands for no known position, so line and column are left out.
      if (line == 0) return "Parsing Error: " + message;
      return "Parsing Error: " + message + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
    case OwlErrorKind::Validity: return "Validity Error: " + message + " at " + location;
    case OwlErrorKind::Command: return "Command Error: " + message;
    case OwlErrorKind::CannotImport: return "Cannot import IRI: " + message;
  }
  return message;
}

}  // namespace owl2
