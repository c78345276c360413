// A small reader for test ontologies written in a subset of functional syntax with bare names: "A" stands for the
// class, property or individual http://t/A, and owl:Thing / owl:Nothing for the built-in classes. The tests build
// their fixtures with it instead of spelling out model values.
#pragma once

#include <string>
#include <string_view>

#include "owl2/component_set.hpp"
#include "quorvel/model/symbol_table.hpp"

namespace quorvel::testing {

inline constexpr std::string_view test_ns = "http://t/";

// Aborts the test on text it does not understand.
owl2::ComponentSet parse_mini(std::string_view text, owl2::IriCache& cache);
owl2::ClassExpression parse_mini_class(std::string_view text, owl2::IriCache& cache);

std::string full_iri(std::string_view name);
// A term written back with bare names: A, some(r,B), and(B,A), not(A), {a}, or(...), self(r).
std::string show_term(const SymbolTable& table, std::uint32_t id);

}  // namespace quorvel::testing
