// OntologyError: the error of the ontology store and its operations.
#pragma once

#include <string>
#include <variant>

namespace tavoro {

struct OntologyError {
  struct Io { std::string text; };
  struct Parse { std::string message; };
  struct ReadOnly {};
  struct Regex { std::string message; };

  std::variant<Io, Parse, ReadOnly, Regex> error;

  static OntologyError io(std::string text) { return {Io{std::move(text)}}; }
  static OntologyError parse(std::string message) { return {Parse{std::move(message)}}; }
  static OntologyError read_only() { return {ReadOnly{}}; }
  static OntologyError regex(std::string message) { return {Regex{std::move(message)}}; }

  // "IO error: {}", "OWL parse error: {}", "Ontology is read-only", "Regex error: {}".
  std::string display() const;
  // The variant's name and payload, for logs and test failures.
  std::string debug() const;
};

}  // namespace tavoro
