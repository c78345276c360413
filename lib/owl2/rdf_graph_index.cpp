// Interning the terms of a graph as its triples come, and freezing it into a subject index by one counting sort over
// the subjects' numbers.
#include "owl2/rdf_graph_index.hpp"

#include <algorithm>

#include "owl2/rdf_vocabulary.hpp"
#include "rdf/iri.hpp"

namespace owl2 {

std::string_view TextArena::store(std::string_view text) {
  constexpr std::size_t kBlock = LargePageAllocator<char>::huge;
  if (text.size() > room_) {
    std::size_t size = std::max(kBlock, text.size());
    // Huge pages, written before they are read.
    blocks_.emplace_back(LargePageAllocator<char>().allocate(size), FreeBlock{size});
    next_ = blocks_.back().get();
    room_ = size;
  }
  std::copy(text.begin(), text.end(), next_);
  std::string_view out(next_, text.size());
  next_ += text.size();
  room_ -= text.size();
  return out;
}

GraphIndexBuilder::GraphIndexBuilder() {
  recent_iris_.fill(kNoTerm);
  graph_.terms_.reserve(1024);
  for (auto text : rdfvocab::vocabulary_iris) intern_iri(text);
}

void GraphIndexBuilder::reserve(std::size_t triples) {
  graph_.triples_.reserve(triples);
  graph_.terms_.reserve(triples / 2);
  // Ontologies hold about one IRI to eight triples and one blank node to four: tables that fit them from the start
  // are never regrown.
  iri_ids_.reserve(triples / 8);
  numbered_blanks_by_number_.reserve(triples / 4);
}

void GraphIndexBuilder::number_blank_nodes(std::string_view prefix) {
  blank_prefix_.assign(prefix);
  numbered_blanks_ = true;
}

std::uint32_t GraphIndexBuilder::push_term(std::string_view text, rdf::TermKind kind) {
  auto id = static_cast<std::uint32_t>(graph_.terms_.size());
  graph_.terms_.push_back(GraphTerm{kind, kNoTerm, graph_.arena_.store(text), {}});
  return id;
}

std::uint32_t GraphIndexBuilder::intern_in(TextIds& ids, std::string_view text, rdf::TermKind kind) {
  if (auto it = ids.find(text); it != ids.end()) return it->second;
  std::uint32_t id = push_term(text, kind);
  ids.emplace(graph_.terms_.back().value, id);
  return id;
}

std::uint32_t GraphIndexBuilder::intern_iri(std::string_view text) {
  const std::size_t before = graph_.terms_.size();
  std::uint32_t id = intern_in(iri_ids_, text, rdf::TermKind::Iri);
  // A namespace with a space in it makes IRIs no document may hold; the first one met is reported.
  if (graph_.terms_.size() != before && !invalid_iri_ && !rdf::is_valid_iri_text(text))
    invalid_iri_ = std::string(text);
  return id;
}

namespace {

// The number of a label `prefix` + digits written without leading zeros (at most nine of them), if it is one.
std::optional<std::size_t> label_number(std::string_view label, std::string_view prefix) {
  if (label.size() <= prefix.size() || label.size() > prefix.size() + 9 || !label.starts_with(prefix))
    return std::nullopt;
  const std::string_view digits = label.substr(prefix.size());
  if (digits[0] == '0' && digits.size() > 1) return std::nullopt;
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

std::uint32_t GraphIndexBuilder::intern_blank(std::string_view label) {
  // Only numbers not far beyond what a document of this size can reach go into the table.
  if (numbered_blanks_)
    if (auto n = label_number(label, blank_prefix_); n && *n <= 2 * graph_.triples_.size() + 65536) {
      auto& table = numbered_blanks_by_number_;
      if (*n >= table.size()) table.resize(std::max(*n + 1, 2 * table.size()), kNoTerm);
      if (table[*n] == kNoTerm) {
        // A label whose number was out of reach when first met went by its text.
        auto it = blank_ids_.empty() ? blank_ids_.end() : blank_ids_.find(label);
        table[*n] = it != blank_ids_.end() ? it->second : push_term(label, rdf::TermKind::BlankNode);
      }
      return table[*n];
    }
  return intern_in(blank_ids_, label, rdf::TermKind::BlankNode);
}

std::uint32_t GraphIndexBuilder::intern_recent_iri(std::string_view v) {
  std::size_t h = v.size() * 31;
  if (!v.empty()) h += static_cast<unsigned char>(v.back()) * 7 + static_cast<unsigned char>(v[v.size() / 2]);
  auto& slot = recent_iris_[h % recent_iris_.size()];
  if (slot != kNoTerm && graph_.terms_[slot].value == v) return slot;
  slot = intern_iri(v);
  return slot;
}

// Interning through a small direct-mapped cache of recent IRIs: predicates and the classes of rdf:type recur.
std::uint32_t GraphIndexBuilder::intern_recent(const rdf::RdfTerm& t) {
  return t.is_iri() ? intern_recent_iri(t.value) : intern(t);
}

std::uint32_t GraphIndexBuilder::intern(const rdf::RdfTerm& t) {
  switch (t.kind) {
    case rdf::TermKind::Iri:
      return intern_iri(t.value);
    case rdf::TermKind::BlankNode:
      return intern_blank(t.value);
    case rdf::TermKind::Literal: {
      key_buffer_.assign(t.value);
      key_buffer_.push_back('\x01');
      key_buffer_.append(t.datatype);
      key_buffer_.push_back('\x01');
      key_buffer_.append(t.language);
      if (auto it = literal_ids_.find(key_buffer_); it != literal_ids_.end()) return it->second;
      std::uint32_t datatype = t.datatype.empty() ? kNoTerm : intern_iri(t.datatype);
      auto id = static_cast<std::uint32_t>(graph_.terms_.size());
      std::string_view key = graph_.arena_.store(key_buffer_);
      graph_.terms_.push_back(GraphTerm{rdf::TermKind::Literal, datatype, key.substr(0, t.value.size()),
                                        key.substr(key.size() - t.language.size())});
      literal_ids_.emplace(key, id);
      return id;
    }
  }
  return kNoTerm;
}

// Descriptions list their properties one after the other: the subject repeats.
std::uint32_t GraphIndexBuilder::intern_subject(const rdf::RdfTerm& t) {
  if (last_subject_ == kNoTerm || t.kind != last_subject_kind_ || t.value != graph_.terms_[last_subject_].value) {
    last_subject_ = intern(t);
    last_subject_kind_ = t.kind;
  }
  return last_subject_;
}

void GraphIndexBuilder::add(const rdf::RdfTriple& triple) {
  std::uint32_t subject = intern_subject(triple.subject);
  std::uint32_t predicate = intern_recent(triple.predicate);
  std::uint32_t object = intern_recent(triple.object);
  graph_.triples_.push_back(GraphTriple{subject, predicate, object});
}

void GraphIndexBuilder::add(const rdf::RdfTerm& subject, std::string_view predicate, const rdf::RdfTerm& object) {
  std::uint32_t s = intern_subject(subject);
  std::uint32_t p = intern_recent_iri(predicate);
  std::uint32_t o = intern_recent(object);
  graph_.triples_.push_back(GraphTriple{s, p, o});
}

std::uint32_t GraphIndexBuilder::find_iri(std::string_view text) const {
  auto it = iri_ids_.find(text);
  return it == iri_ids_.end() ? kNoTerm : it->second;
}

GraphIndex GraphIndexBuilder::freeze() && {
  TextIds().swap(iri_ids_);
  TextIds().swap(blank_ids_);
  TextIds().swap(literal_ids_);
  GraphVector<std::uint32_t>().swap(numbered_blanks_by_number_);
  GraphIndex& g = graph_;
  const std::size_t n = g.terms_.size();
  g.offsets_.assign(n + 1, 0);
  for (const auto& t : g.triples_) ++g.offsets_[t.subject + 1];
  for (std::size_t i = 0; i < n; ++i) g.offsets_[i + 1] += g.offsets_[i];
  g.edges_.resize(g.triples_.size());
  g.edge_triple_.resize(g.triples_.size());
  GraphVector<std::uint32_t> fill(g.offsets_.begin(), g.offsets_.end() - 1);
  for (std::uint32_t i = 0; i < g.triples_.size(); ++i) {
    const auto& t = g.triples_[i];
    std::uint32_t at = fill[t.subject]++;
    g.edge_triple_[at] = i;
    g.edges_[at] = GraphEdge{t.predicate, t.object};
  }
  return std::move(graph_);
}

}  // namespace owl2
