// OwlLibraryError: the library's error value.
#pragma once

#include <cstddef>
#include <string>

namespace owl2 {

enum class OwlErrorKind { Io, Parsing, Validity, Command, CannotImport };

struct OwlLibraryError {
  OwlErrorKind kind = OwlErrorKind::Parsing;
  std::string message;
  std::string location;  // for Validity errors
  // Where a Parsing error was found in the document: 1-based, 0 when the reader gave no position.
  std::size_t line = 0;
  std::size_t column = 0;

  // "IO Error: {}", "Parsing Error: {}" (with " (line L, column C)" when the position is known),
  // "Validity Error: {} at {}", "Command Error: {}", "Cannot import IRI: {}".
  std::string display() const;

  static OwlLibraryError parsing(std::string m) { return {OwlErrorKind::Parsing, std::move(m), {}, 0, 0}; }
  static OwlLibraryError parsing_at(std::string m, std::size_t line, std::size_t column) {
    return {OwlErrorKind::Parsing, std::move(m), {}, line, column};
  }
  static OwlLibraryError io(std::string m) { return {OwlErrorKind::Io, std::move(m), {}, 0, 0}; }
  static OwlLibraryError command(std::string m) { return {OwlErrorKind::Command, std::move(m), {}, 0, 0}; }
};

}  // namespace owl2
