// Cutting an RDF/XML document into pieces and settling what the pieces share; the reading of one piece is the
// reader's own (rdfxml_parser.cpp), since it runs the reader's grammar.
#include "rdf/rdfxml_pieces.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "rdf/xml_tokenizer.hpp"

namespace rdf {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

}  // namespace

std::vector<std::size_t> cut_rdf_xml(std::string_view text, std::size_t pieces) {
  if (pieces < 2) return {};
  XmlTokenizer tokens(text);
  for (XmlToken t = tokens.next(); t != XmlToken::StartElement; t = tokens.next()) {
    if (t != XmlToken::Comment) return {};
  }
  const std::size_t content = tokens.offset();
  // The root's first child starts a line, after the indentation that its siblings share; writers put each
  // top-level element on a line of its own, so a line with that indentation and a start tag likely starts one.
  std::size_t first = content;
  while (first < text.size() && is_space(text[first])) ++first;
  const std::size_t line = text.rfind('\n', first);
  if (first + 1 >= text.size() || text[first] != '<' || !is_name_start(text[first + 1]) || line == std::string_view::npos ||
      line < content)
    return {};
  const std::string_view indent = text.substr(line + 1, first - line - 1);
  std::vector<std::size_t> bounds{content};
  for (std::size_t i = 1; i < pieces; ++i) {
    std::size_t from = std::max(bounds.back(), content + (text.size() - content) / pieces * i);
    for (;;) {
      const std::size_t at = text.find('\n', from);
      if (at == std::string_view::npos) break;
      const std::size_t tag = at + 1 + indent.size();
      from = at + 1;
      if (tag + 1 < text.size() && text.compare(at + 1, indent.size(), indent) == 0 && text[tag] == '<' &&
          is_name_start(text[tag + 1])) {
        bounds.push_back(tag);
        break;
      }
    }
    if (bounds.size() == i) break;  // no start of a line of that kind after the place sought
  }
  if (bounds.size() < 2) return {};
  bounds.push_back(text.size());
  return bounds;
}

bool pieces_agree(std::span<const RdfXmlPiece> pieces, std::span<const std::size_t> bounds,
                  std::size_t document_size) {
  if (pieces.empty() || bounds.size() != pieces.size() + 1 || bounds.front() != pieces.front().content ||
      bounds.back() != document_size || !std::is_sorted(bounds.begin(), bounds.end()))
    return false;
  std::size_t expanded = 0;
  std::size_t ids = 0;
  for (const RdfXmlPiece& p : pieces) {
    expanded += p.expanded;
    ids += p.rdf_ids.size();
  }
  if (expanded > document_size) return false;
  if (ids == 0) return true;
  std::unordered_set<std::string_view> seen;
  seen.reserve(ids);
  for (const RdfXmlPiece& p : pieces) {
    for (const std::string& id : p.rdf_ids) {
      if (!seen.insert(id).second) return false;
    }
  }
  return true;
}

std::vector<std::vector<std::size_t>> number_blank_nodes(std::span<const RdfXmlPiece> pieces) {
  constexpr std::size_t unseen = ~std::size_t{0};
  std::vector<std::size_t> numbered;  // by n of "b<n>": the node's number, unseen until met
  std::unordered_map<std::string_view, std::size_t> named;
  std::vector<std::vector<std::size_t>> out(pieces.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::vector<std::size_t>& numbers = out[i];
    numbers.reserve(pieces[i].blanks.size());
    for (const PieceBlank& b : pieces[i].blanks) {
      switch (b.kind) {
        case PieceBlank::Kind::Fresh:
          numbers.push_back(next++);
          break;
        case PieceBlank::Kind::Numbered: {
          if (b.number >= numbered.size()) numbered.resize(std::max<std::size_t>(b.number + 1, 2 * numbered.size()), unseen);
          std::size_t& n = numbered[b.number];
          if (n == unseen) n = next++;
          numbers.push_back(n);
          break;
        }
        case PieceBlank::Kind::Named: {
          auto [it, added] = named.try_emplace(pieces[i].node_ids[b.number], next);
          if (added) ++next;
          numbers.push_back(it->second);
          break;
        }
      }
    }
  }
  return out;
}

}  // namespace rdf
