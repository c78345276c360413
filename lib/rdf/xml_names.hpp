// XML name checks (XML 1.0 fifth edition, Namespaces in XML) on UTF-8 text.
#pragma once

#include <string_view>

namespace rdf {

// An XML Name without colons: the form rdf:ID and rdf:nodeID values must have.
bool is_ncname(std::string_view s);

}  // namespace rdf
