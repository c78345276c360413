#include "owl2/error.hpp"

namespace owl2 {

std::string OwlLibraryError::display() const {
  switch (kind) {
    case OwlErrorKind::Io: return "IO Error: " + message;
    case OwlErrorKind::Parsing: return "Parsing Error: " + message;
    case OwlErrorKind::Validity: return "Validity Error: " + message + " at " + location;
    case OwlErrorKind::Command: return "Command Error: " + message;
    case OwlErrorKind::CannotImport: return "Cannot import IRI: " + message;
  }
  return message;
}

}  // namespace owl2
