// The lexical forms that functional-syntax text borrows from other grammars: prefix names and local names (the
// PN_PREFIX and PN_LOCAL productions of SPARQL), language tags (BCP 47) and the IRIs a prefix may stand for.
#pragma once

#include <string_view>

namespace owl2 {

// PN_PREFIX: a letter first, then letters, digits, '_', '-', '.' and a few joining marks, not ending in '.'.
bool is_prefix_name(std::string_view name);

// PN_LOCAL in the form every OWL reader takes (without the escapes and colons that later SPARQL added): a letter,
// '_' or digit first, then what PN_PREFIX allows, not ending in '.'. Empty text is no local name.
bool is_local_name(std::string_view local);

// A well-formed BCP 47 language tag ("en", "en-GB", "zh-Hant-TW", "de-CH-1996", "x-private", "i-klingon"), in
// any letter case.
bool is_language_tag(std::string_view tag);

// An absolute IRI that a Prefix declaration can hold: a scheme, and no space, control or <>"{}|^`\ character.
bool is_prefix_iri(std::string_view iri);

}  // namespace owl2
