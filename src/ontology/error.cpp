/*
 * Renders each kind of OntologyError as text: display gives the message shown to users, and debug
 * gives the kind's name with its text quoted and escaped by fmt's debug format. Both visit the
 * variant, so each kind needs a case in both.
 */
#include "ontology/error.hpp"

#include <fmt/format.h>

namespace tavoro {

std::string OntologyError::display() const {
  struct V {
    std::string operator()(const Io& e) const { return "IO error: " + e.text; }
    std::string operator()(const Parse& e) const { return "OWL parse error: " + e.message; }
    // ReadOnly carries no text, so its message is fixed.
    std::string operator()(const ReadOnly&) const { return "Ontology is read-only"; }
    std::string operator()(const Regex& e) const { return "Regex error: " + e.message; }
  };
  return std::visit(V{}, error);
}

std::string OntologyError::debug() const {
  struct V {
    std::string operator()(const Io& e) const { return fmt::format("Io({:?})", e.text); }
    std::string operator()(const Parse& e) const { return fmt::format("Parse({:?})", e.message); }
    std::string operator()(const ReadOnly&) const { return "ReadOnly"; }
    std::string operator()(const Regex& e) const { return fmt::format("Regex({:?})", e.message); }
  };
  return std::visit(V{}, error);
}

}  // namespace tavoro
