// IRI references: resolution against a base (RFC 3986 section 5.2) and the checks the readers apply.
#pragma once

#include <string>
#include <string_view>

namespace rdf {

// True when `ref` starts with a scheme ("http:", "urn:", ...), i.e. is not a relative reference.
bool has_scheme(std::string_view ref);

// Resolves `ref` against `base` into `out` (replacing its contents). A fragment in the base is ignored; dot segments
// are removed; an empty reference gives the base without its fragment. When `base` has no scheme (for instance is
// empty), a relative `ref` is returned unchanged.
void resolve_iri_into(std::string_view base, std::string_view ref, std::string& out);
std::string resolve_iri(std::string_view base, std::string_view ref);

// RFC 3986 section 5.2.4, appending the result to `out`.
void remove_dot_segments_into(std::string_view path, std::string& out);

// The base without its fragment ("http://a/b#c" -> "http://a/b").
std::string_view strip_fragment(std::string_view iri);

// False when the text holds a character that no IRI may contain: controls, space, <>"{}|^`\ .
bool is_valid_iri_text(std::string_view iri);

}  // namespace rdf
