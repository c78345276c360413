// OwlLibraryError: the library's error value.
#pragma once

#include <string>

namespace owl2 {

enum class OwlErrorKind { Io, Parsing, Validity, Command, CannotImport };

struct OwlLibraryError {
  OwlErrorKind kind = OwlErrorKind::Parsing;
  std::string message;
  std::string location;  // for Validity errors

  // "IO Error: {}", "Parsing Error: {}", "Validity Error: {} at {}", "Command Error: {}", "Cannot import IRI: {}".
  std::string display() const;

  static OwlLibraryError parsing(std::string m) { return {OwlErrorKind::Parsing, std::move(m), {}}; }
  static OwlLibraryError io(std::string m) { return {OwlErrorKind::Io, std::move(m), {}}; }
  static OwlLibraryError command(std::string m) { return {OwlErrorKind::Command, std::move(m), {}}; }
};

}  // namespace owl2
