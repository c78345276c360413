// Interning the terms of a graph as its triples come, and freezing it into a subject index by one counting sort over
// the subjects' numbers.
#include "owl2/rdf_graph_index.hpp"

#include <algorithm>

#include "owl2/rdf_vocabulary.hpp"
#include "rdf/iri.hpp"

namespace owl2 {

std::string_view TextArena::store(std::string_view text) {
  constexpr std::size_t kBlock = 1 << 20;
  if (text.size() > room_) {
    std::size_t size = std::max(kBlock, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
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
}

std::uint32_t GraphIndexBuilder::intern_in(TextIds& ids, std::string_view text, rdf::TermKind kind) {
  if (auto it = ids.find(text); it != ids.end()) return it->second;
  auto id = static_cast<std::uint32_t>(graph_.terms_.size());
  std::string_view stored = graph_.arena_.store(text);
  graph_.terms_.push_back(GraphTerm{kind, kNoTerm, stored, {}});
  ids.emplace(stored, id);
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

// Interning through a small direct-mapped cache of recent IRIs: predicates and the classes of rdf:type recur.
std::uint32_t GraphIndexBuilder::intern_recent(const rdf::RdfTerm& t) {
  if (!t.is_iri()) return intern(t);
  const std::string& v = t.value;
  std::size_t h = v.size() * 31;
  if (!v.empty()) h += static_cast<unsigned char>(v.back()) * 7 + static_cast<unsigned char>(v[v.size() / 2]);
  auto& slot = recent_iris_[h % recent_iris_.size()];
  if (slot != kNoTerm && graph_.terms_[slot].value == v) return slot;
  slot = intern(t);
  return slot;
}

std::uint32_t GraphIndexBuilder::intern(const rdf::RdfTerm& t) {
  switch (t.kind) {
    case rdf::TermKind::Iri:
      return intern_iri(t.value);
    case rdf::TermKind::BlankNode:
      return intern_in(blank_ids_, t.value, rdf::TermKind::BlankNode);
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

void GraphIndexBuilder::add(const rdf::RdfTriple& triple) {
  // Descriptions list their properties one after the other: the subject repeats, and few predicates recur.
  std::uint32_t subject = last_subject_;
  if (subject == kNoTerm || triple.subject.kind != last_subject_kind_ ||
      triple.subject.value != graph_.terms_[subject].value) {
    subject = intern(triple.subject);
    last_subject_ = subject;
    last_subject_kind_ = triple.subject.kind;
  }
  std::uint32_t predicate = intern_recent(triple.predicate);
  std::uint32_t object = intern_recent(triple.object);
  graph_.triples_.push_back(GraphTriple{subject, predicate, object});
}

std::uint32_t GraphIndexBuilder::find_iri(std::string_view text) const {
  auto it = iri_ids_.find(text);
  return it == iri_ids_.end() ? kNoTerm : it->second;
}

GraphIndex GraphIndexBuilder::freeze() && {
  TextIds().swap(iri_ids_);
  TextIds().swap(blank_ids_);
  TextIds().swap(literal_ids_);
  GraphIndex& g = graph_;
  const std::size_t n = g.terms_.size();
  g.offsets_.assign(n + 1, 0);
  for (const auto& t : g.triples_) ++g.offsets_[t.subject + 1];
  for (std::size_t i = 0; i < n; ++i) g.offsets_[i + 1] += g.offsets_[i];
  g.edges_.resize(g.triples_.size());
  g.edge_triple_.resize(g.triples_.size());
  std::vector<std::uint32_t> fill(g.offsets_.begin(), g.offsets_.end() - 1);
  for (std::uint32_t i = 0; i < g.triples_.size(); ++i) {
    const auto& t = g.triples_[i];
    std::uint32_t at = fill[t.subject]++;
    g.edge_triple_[at] = i;
    g.edges_[at] = GraphEdge{t.predicate, t.object};
  }
  return std::move(graph_);
}

}  // namespace owl2
