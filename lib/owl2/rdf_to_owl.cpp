#include "owl2/rdf_to_owl.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "owl2/rdf_vocabulary.hpp"
#include "rdf/iri.hpp"

namespace owl2 {

using namespace rdfvocab;

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
constexpr int kMaxDepth = 2000;

enum class TK : std::uint8_t { Iri, Blank, Literal };

// Term texts live in an arena of large blocks, so that interning does not allocate per term.
class TextArena {
 public:
  std::string_view store(std::string_view text) {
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

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t room_ = 0;
};

struct TermRec {
  TK kind = TK::Iri;
  std::uint32_t datatype = kNone;  // literals: term id of the datatype IRI
  std::string_view value;
  std::string_view lang;
};

struct StrHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return hash_iri_text(s); }
};
struct StrEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};
using StrIds = boost::unordered_flat_map<std::string_view, std::uint32_t, StrHash, StrEq>;

// What the typing triples say about a term.
enum Flag : std::uint16_t {
  kClass = 1,
  kObject = 2,
  kData = 4,
  kAnnotation = 8,
  kDatatype = 16,
  kStructural = 32,  // a blank node that is part of an expression, list, reification or n-ary axiom
  kVariable = 64,
  kReserved = 128,  // IRI in the rdf, rdfs, owl, xsd or swrl namespaces
  kBuiltinDatatype = 256,
  kShared = 512,      // a blank node that is the object of more than one triple
  kSeenAsObject = 1024,
  kInProgress = 2048,
  kClassPosition = 4096,  // an IRI where only a class may stand: the class of rdf:type, a side of rdfs:subClassOf
};

struct Key3 {
  std::uint32_t s, p, o;
  friend bool operator==(const Key3&, const Key3&) = default;
};
struct Key3Hash {
  std::size_t operator()(const Key3& k) const {
    std::uint64_t h = (std::uint64_t(k.s) << 32 | k.p) * 0x9e3779b97f4a7c15ULL;
    return h ^ (std::uint64_t(k.o) * 0xc2b2ae3d27d4eb4fULL) ^ (h >> 29);
  }
};

enum class PropKind { Object, Data, Annotation, Unknown };

bool is_structural_predicate(std::uint32_t p) {
  switch (static_cast<V>(p)) {
    case V::rdf_first: case V::rdf_rest: case V::owl_onProperty: case V::owl_onProperties:
    case V::owl_someValuesFrom: case V::owl_allValuesFrom: case V::owl_hasValue: case V::owl_hasSelf:
    case V::owl_minCardinality: case V::owl_maxCardinality: case V::owl_cardinality:
    case V::owl_minQualifiedCardinality: case V::owl_maxQualifiedCardinality: case V::owl_qualifiedCardinality:
    case V::owl_onClass: case V::owl_onDataRange: case V::owl_intersectionOf: case V::owl_unionOf:
    case V::owl_complementOf: case V::owl_oneOf: case V::owl_datatypeComplementOf: case V::owl_onDatatype:
    case V::owl_withRestrictions: case V::owl_inverseOf: case V::owl_members: case V::owl_distinctMembers:
    case V::owl_sourceIndividual: case V::owl_assertionProperty: case V::owl_targetIndividual:
    case V::owl_targetValue: case V::owl_annotatedSource: case V::owl_annotatedProperty:
    case V::owl_annotatedTarget: case V::swrl_body: case V::swrl_head: case V::swrl_classPredicate:
    case V::swrl_dataRange: case V::swrl_propertyPredicate: case V::swrl_builtin: case V::swrl_arguments:
    case V::swrl_argument1: case V::swrl_argument2:
      return true;
    default:
      return false;
  }
}

bool is_structural_type(std::uint32_t t) {
  switch (static_cast<V>(t)) {
    case V::owl_Restriction: case V::owl_Class: case V::rdfs_Datatype: case V::owl_DataRange:
    case V::owl_AllDisjointClasses: case V::owl_AllDisjointProperties: case V::owl_AllDifferent:
    case V::owl_NegativePropertyAssertion: case V::owl_Axiom: case V::owl_Annotation: case V::rdf_List:
    case V::swrl_Imp: case V::swrl_AtomList: case V::swrl_ClassAtom: case V::swrl_DataRangeAtom:
    case V::swrl_IndividualPropertyAtom: case V::swrl_DatavaluedPropertyAtom: case V::swrl_BuiltinAtom:
    case V::swrl_SameIndividualAtom: case V::swrl_DifferentIndividualsAtom: case V::owl_Ontology:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct RdfToOwlMapper::Graph {
  struct Triple {
    std::uint32_t s, p, o;
  };
  struct PO {
    std::uint32_t p, o;
  };

  IriCache& cache;
  TextArena arena;
  std::vector<TermRec> terms;
  std::uint32_t last_subject = kNone;
  rdf::TermKind last_subject_kind = rdf::TermKind::Iri;
  std::array<std::uint32_t, 127> predicate_cache;
  StrIds iri_ids, blank_ids, literal_ids;
  std::vector<Triple> triples;
  std::string key_buf;

  // Built by finish().
  std::vector<std::uint32_t> offsets;
  std::vector<PO> entries;
  std::vector<std::uint16_t> flags;
  std::vector<std::optional<Iri>> iris;
  boost::unordered_flat_map<Key3, std::vector<std::uint32_t>, Key3Hash> reifiers;
  // Reifications with a blank source or target, keyed with those positions left open (kNone).
  boost::unordered_flat_map<Key3, std::vector<std::uint32_t>, Key3Hash> loose_reifiers;
  boost::unordered_flat_map<std::uint32_t, std::optional<ClassExpression>> ce_memo;
  std::uint32_t ontology = kNone;
  ComponentSet out;
  int depth = 0;
  bool too_deep = false;  // an expression nested deeper than kMaxDepth was met
  std::optional<std::string> invalid_iri;  // the first IRI with a character no IRI may hold

  // Which triples the mapping uses. The nodes looked at while one triple is mapped are collected in `visited`;
  // when that triple gives a component, the triple itself and every triple of those nodes count as used.
  std::vector<std::uint32_t> entry_triple;  // entry position -> triple index
  std::vector<std::uint8_t> used;           // by triple index
  mutable std::vector<std::uint32_t> visited;
  std::size_t current = SIZE_MAX;  // the triple being mapped
  std::size_t unused = 0;

  explicit Graph(IriCache& c) : cache(c) {
    predicate_cache.fill(kNone);
    terms.reserve(1024);
    for (auto text : vocabulary_iris) intern_iri(text);
  }

  std::uint32_t intern_in(StrIds& ids, std::string_view text, TK kind) {
    if (auto it = ids.find(text); it != ids.end()) return it->second;
    auto id = static_cast<std::uint32_t>(terms.size());
    std::string_view stored = arena.store(text);
    terms.push_back(TermRec{kind, kNone, stored, {}});
    ids.emplace(stored, id);
    return id;
  }
  std::uint32_t intern_iri(std::string_view text) {
    const std::size_t before = terms.size();
    std::uint32_t id = intern_in(iri_ids, text, TK::Iri);
    // A namespace with a space in it makes IRIs no document may hold; the first one met is reported.
    if (terms.size() != before && !invalid_iri && !rdf::is_valid_iri_text(text)) invalid_iri = std::string(text);
    return id;
  }

  // Interning through a small direct-mapped cache of recent IRIs: predicates and the classes of rdf:type recur.
  std::uint32_t intern_recent(const rdf::RdfTerm& t) {
    if (!t.is_iri()) return intern(t);
    const std::string& v = t.value;
    std::size_t h = v.size() * 31;
    if (!v.empty()) h += static_cast<unsigned char>(v.back()) * 7 + static_cast<unsigned char>(v[v.size() / 2]);
    auto& slot = predicate_cache[h % predicate_cache.size()];
    if (slot != kNone && terms[slot].value == v) return slot;
    slot = intern(t);
    return slot;
  }

  std::uint32_t intern(const rdf::RdfTerm& t) {
    switch (t.kind) {
      case rdf::TermKind::Iri:
        return intern_iri(t.value);
      case rdf::TermKind::BlankNode:
        return intern_in(blank_ids, t.value, TK::Blank);
      case rdf::TermKind::Literal: {
        key_buf.assign(t.value);
        key_buf.push_back('\x01');
        key_buf.append(t.datatype);
        key_buf.push_back('\x01');
        key_buf.append(t.language);
        if (auto it = literal_ids.find(key_buf); it != literal_ids.end()) return it->second;
        std::uint32_t dt = t.datatype.empty() ? kNone : intern_iri(t.datatype);
        auto id = static_cast<std::uint32_t>(terms.size());
        std::string_view key = arena.store(key_buf);
        terms.push_back(TermRec{TK::Literal, dt, key.substr(0, t.value.size()),
                                key.substr(key.size() - t.language.size())});
        literal_ids.emplace(key, id);
        return id;
      }
    }
    return kNone;
  }

  // ---- graph access -----------------------------------------------------------------------------------------------

  bool is_iri(std::uint32_t t) const { return t != kNone && terms[t].kind == TK::Iri; }
  bool is_blank(std::uint32_t t) const { return t != kNone && terms[t].kind == TK::Blank; }
  bool is_literal(std::uint32_t t) const { return t != kNone && terms[t].kind == TK::Literal; }
  bool has_flag(std::uint32_t t, std::uint16_t f) const { return t != kNone && (flags[t] & f) != 0; }

  std::span<const PO> of(std::uint32_t s) const {
    if (s == kNone || terms[s].kind == TK::Literal) return {};
    return {entries.data() + offsets[s], entries.data() + offsets[s + 1]};
  }
  std::uint32_t one(std::uint32_t s, V p) const {
    if (is_blank(s)) visited.push_back(s);
    for (const auto& e : of(s))
      if (e.p == id(p)) return e.o;
    return kNone;
  }
  bool has(std::uint32_t s, V p, std::uint32_t o) const {
    if (is_blank(s)) visited.push_back(s);
    for (const auto& e : of(s))
      if (e.p == id(p) && e.o == o) return true;
    return false;
  }

  // The members of an RDF list. After the first cell any IRI ends it, not only rdf:nil: some documents close their
  // lists with a misspelt nil such as the bare rdf namespace.
  std::optional<std::vector<std::uint32_t>> list(std::uint32_t head) const {
    if (is_iri(head) && head != id(V::rdf_nil)) return std::nullopt;
    std::vector<std::uint32_t> items;
    std::size_t guard = 0;
    while (!is_iri(head)) {
      if (!is_blank(head) || ++guard > triples.size()) return std::nullopt;
      std::uint32_t first = one(head, V::rdf_first);
      std::uint32_t rest = one(head, V::rdf_rest);
      if (first == kNone || rest == kNone) return std::nullopt;
      items.push_back(first);
      head = rest;
    }
    return items;
  }

  // ---- which triples are used -------------------------------------------------------------------------------

  void note(std::uint32_t node) const { visited.push_back(node); }
  // A node and every blank node below it, as when a structure is taken whole from a copy or a memo.
  void note_structure(std::uint32_t node) const {
    std::vector<std::uint32_t> stack{node};
    boost::unordered_flat_set<std::uint32_t> seen;
    while (!stack.empty()) {
      std::uint32_t n = stack.back();
      stack.pop_back();
      if (!is_blank(n) || !seen.insert(n).second) continue;
      visited.push_back(n);
      for (const auto& e : of(n)) stack.push_back(e.o);
    }
  }
  void use_node(std::uint32_t node) {
    if (node == kNone || terms[node].kind == TK::Literal) return;
    for (std::uint32_t pos = offsets[node]; pos < offsets[node + 1]; ++pos) used[entry_triple[pos]] = 1;
  }
  void commit() {
    if (current != SIZE_MAX) used[current] = 1;
    for (auto n : visited) use_node(n);
    visited.clear();
  }

  // ---- terms to model values ----------------------------------------------------------------------------------

  const Iri& iri(std::uint32_t t) {
    auto& slot = iris[t];
    if (!slot) slot = cache.intern(terms[t].value);
    return *slot;
  }

  Literal literal(std::uint32_t t) {
    const TermRec& r = terms[t];
    Literal lit;
    lit.text = std::string(r.value);
    if (!r.lang.empty()) {
      lit.lang = std::string(r.lang);
    } else if (r.datatype != kNone && r.datatype != id(V::xsd_string)) {
      lit.datatype = Datatype{iri(r.datatype)};
    }
    return lit;
  }

  AnonymousIndividual anonymous(std::uint32_t t) {
    std::string id = "_:";
    id.append(terms[t].value);
    return AnonymousIndividual{std::move(id)};
  }

  std::optional<Individual> individual(std::uint32_t t) {
    if (is_iri(t)) return Individual{NamedIndividual{iri(t)}};
    if (is_blank(t)) return Individual{anonymous(t)};
    return std::nullopt;
  }

  std::optional<AnnotationValue> annotation_value(std::uint32_t t) {
    if (is_iri(t)) return AnnotationValue{iri(t)};
    if (is_literal(t)) return AnnotationValue{literal(t)};
    if (is_blank(t)) return AnnotationValue{anonymous(t)};
    return std::nullopt;
  }

  std::optional<ObjectPropertyExpression> ope(std::uint32_t t) {
    if (is_iri(t)) return ObjectPropertyExpression{ObjectProperty{iri(t)}};
    if (is_blank(t)) {
      std::uint32_t inv = one(t, V::owl_inverseOf);
      if (is_iri(inv)) return ObjectPropertyExpression{ObjectInverseOf{ObjectProperty{iri(inv)}}};
    }
    return std::nullopt;
  }

  std::optional<DataProperty> dp(std::uint32_t t) {
    if (is_iri(t)) return DataProperty{iri(t)};
    return std::nullopt;
  }

  PropKind kind(std::uint32_t p) const {
    if (is_blank(p)) return one(p, V::owl_inverseOf) != kNone ? PropKind::Object : PropKind::Unknown;
    if (!is_iri(p)) return PropKind::Unknown;
    if (flags[p] & kObject) return PropKind::Object;
    if (flags[p] & kData) return PropKind::Data;
    if (flags[p] & kAnnotation) return PropKind::Annotation;
    return PropKind::Unknown;
  }

  // Whether a term is known to stand for a class expression: a blank node, the top or bottom class, or an IRI typed
  // as a class or used where only a class may stand.
  bool known_class(std::uint32_t t) const {
    return is_blank(t) || has_flag(t, kClass | kClassPosition) || t == id(V::owl_Thing) || t == id(V::owl_Nothing);
  }

  bool is_class_range(std::uint32_t range) const { return (is_blank(range) || is_iri(range)) && !is_data_range(range); }
  bool has_class_range(std::uint32_t p) const {
    for (const auto& e : of(p))
      if (e.p == id(V::rdfs_range) && is_class_range(e.o)) return true;
    return false;
  }

  bool typed_both_ways(std::uint32_t p) const { return has_flag(p, kObject) && has_flag(p, kData); }

  bool annotation_predicate(std::uint32_t p) const {
    return is_iri(p) && (!(flags[p] & kReserved) || (flags[p] & kAnnotation));
  }

  std::optional<std::uint32_t> cardinality(std::uint32_t t) const {
    if (!is_literal(t)) return std::nullopt;
    std::string_view s = terms[t].value;
    std::uint32_t n = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return n;
  }

  // ---- data ranges ----------------------------------------------------------------------------------------------

  bool is_data_range(std::uint32_t t, int d = 0) const {
    if (d > 64) return false;
    if (is_iri(t)) return (flags[t] & (kDatatype | kBuiltinDatatype)) != 0;
    if (!is_blank(t)) return false;
    if (has(t, V::rdf_type, id(V::rdfs_Datatype)) || has(t, V::rdf_type, id(V::owl_DataRange))) return true;
    if (one(t, V::owl_datatypeComplementOf) != kNone || one(t, V::owl_onDatatype) != kNone) return true;
    if (has(t, V::rdf_type, id(V::owl_Class)) || has(t, V::rdf_type, id(V::owl_Restriction))) return false;
    if (std::uint32_t l = one(t, V::owl_oneOf); l != kNone) {
      auto items = list(l);
      return items && !items->empty() && is_literal(items->front());
    }
    for (V op : {V::owl_intersectionOf, V::owl_unionOf}) {
      if (std::uint32_t l = one(t, op); l != kNone) {
        auto items = list(l);
        return items && !items->empty() && is_data_range(items->front(), d + 1);
      }
    }
    return false;
  }

  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& x) : d(x) { ++d; }
    ~DepthGuard() { --d; }
  };

  std::optional<std::vector<DataRange>> data_ranges(std::uint32_t head) {
    auto items = list(head);
    if (!items) return std::nullopt;
    std::vector<DataRange> out;
    for (auto i : *items) {
      auto r = data_range(i);
      if (!r) return std::nullopt;
      out.push_back(std::move(*r));
    }
    return out;
  }

  std::optional<DataRange> data_range(std::uint32_t t) {
    if (is_iri(t)) return DataRange{Datatype{iri(t)}};
    if (!is_blank(t)) return std::nullopt;
    if (depth > kMaxDepth) {
      too_deep = true;
      return std::nullopt;
    }
    DepthGuard g(depth);
    if (std::uint32_t l = one(t, V::owl_intersectionOf); l != kNone) {
      auto ops = data_ranges(l);
      if (!ops) return std::nullopt;
      if (ops->size() == 1) return std::move(ops->front());
      return DataRange{DataIntersectionOf{std::move(*ops)}};
    }
    if (std::uint32_t l = one(t, V::owl_unionOf); l != kNone) {
      auto ops = data_ranges(l);
      if (!ops) return std::nullopt;
      if (ops->size() == 1) return std::move(ops->front());
      return DataRange{DataUnionOf{std::move(*ops)}};
    }
    if (std::uint32_t c = one(t, V::owl_datatypeComplementOf); c != kNone) {
      auto r = data_range(c);
      if (!r) return std::nullopt;
      return DataRange{DataComplementOf{std::move(*r)}};
    }
    if (std::uint32_t l = one(t, V::owl_oneOf); l != kNone) {
      auto items = list(l);
      if (!items) return std::nullopt;
      DataOneOf one_of;
      for (auto i : *items) {
        if (!is_literal(i)) return std::nullopt;
        one_of.literals.push_back(literal(i));
      }
      return DataRange{std::move(one_of)};
    }
    if (std::uint32_t base = one(t, V::owl_onDatatype); is_iri(base)) {
      std::uint32_t l = one(t, V::owl_withRestrictions);
      auto items = l == kNone ? std::nullopt : list(l);
      if (!items) return std::nullopt;
      DatatypeRestriction r{Datatype{iri(base)}, {}};
      for (auto f : *items) {
        note(f);
        auto facets = of(f);
        if (facets.size() != 1 || !is_iri(facets[0].p) || !is_literal(facets[0].o)) return std::nullopt;
        r.restrictions.push_back(FacetRestriction{iri(facets[0].p), literal(facets[0].o)});
      }
      return DataRange{std::move(r)};
    }
    return std::nullopt;
  }

  // ---- class expressions ----------------------------------------------------------------------------------------

  std::optional<std::vector<ClassExpression>> class_expressions(std::uint32_t head) {
    auto items = list(head);
    if (!items) return std::nullopt;
    std::vector<ClassExpression> out;
    out.reserve(items->size());
    for (auto i : *items) {
      auto c = class_expression(i);
      if (!c) return std::nullopt;
      out.push_back(std::move(*c));
    }
    return out;
  }

  std::optional<std::vector<Individual>> individuals(std::uint32_t head) {
    auto items = list(head);
    if (!items) return std::nullopt;
    std::vector<Individual> out;
    for (auto i : *items) {
      auto x = individual(i);
      if (!x) return std::nullopt;
      out.push_back(std::move(*x));
    }
    return out;
  }

  // Blank nodes used more than once as an object are built once and remembered; a node met again while it is
  // being built (a cycle) is no class expression.
  std::optional<ClassExpression> class_expression(std::uint32_t t) {
    if (is_iri(t)) return ClassExpression{Class{iri(t)}};
    if (!is_blank(t)) return std::nullopt;
    const bool shared = flags[t] & kShared;
    if (shared)
      if (auto it = ce_memo.find(t); it != ce_memo.end()) {
        note_structure(t);
        return it->second;
      }
    if (depth > kMaxDepth) too_deep = true;
    if (depth > kMaxDepth || (flags[t] & kInProgress)) return std::nullopt;
    std::optional<ClassExpression> result;
    flags[t] |= kInProgress;
    {
      DepthGuard g(depth);
      result = build_class_expression(t);
    }
    flags[t] &= ~kInProgress;
    if (shared) ce_memo.emplace(t, result);
    return result;
  }

  // Whether a restriction on `p` with filler `filler` is about data values.
  // A property typed both ways is read by its filler.
  bool data_restriction(std::uint32_t p, std::uint32_t filler) const {
    PropKind k = kind(p);
    if (k == PropKind::Data) return true;
    if (k == PropKind::Object && !typed_both_ways(p)) return false;
    return is_data_range(filler);
  }

  template <class ObjT, class DataT>
  std::optional<ClassExpression> quantified(std::uint32_t p, std::uint32_t filler) {
    if (data_restriction(p, filler)) {
      auto prop = dp(p);
      auto range = data_range(filler);
      if (!prop || !range) return std::nullopt;
      return ClassExpression{DataT{{*prop}, std::move(*range)}};
    }
    auto prop = ope(p);
    auto cls = class_expression(filler);
    if (!prop || !cls) return std::nullopt;
    return ClassExpression{ObjT{std::move(*prop), std::move(*cls)}};
  }

  template <class ObjT, class DataT>
  std::optional<ClassExpression> counted(std::uint32_t p, std::uint32_t n_term, std::uint32_t on_class,
                                         std::uint32_t on_range) {
    auto n = cardinality(n_term);
    if (!n) return std::nullopt;
    if (on_range != kNone || (on_class == kNone && kind(p) == PropKind::Data)) {
      auto prop = dp(p);
      if (!prop) return std::nullopt;
      std::optional<DataRange> range;
      if (on_range != kNone) {
        range = data_range(on_range);
        if (!range) return std::nullopt;
      }
      return ClassExpression{DataT{*n, *prop, std::move(range)}};
    }
    auto prop = ope(p);
    if (!prop) return std::nullopt;
    std::optional<Box<ClassExpression>> filler;
    if (on_class != kNone) {
      auto c = class_expression(on_class);
      if (!c) return std::nullopt;
      filler = Box<ClassExpression>(std::move(*c));
    }
    return ClassExpression{ObjT{*n, std::move(*prop), std::move(filler)}};
  }

  // The Boolean expressions and enumerations, given the predicate and object of their triple. An intersection or
  // union of one operand, which OWL 2 has no form for, is that operand.
  std::optional<ClassExpression> boolean_expression(V p, std::uint32_t o) {
    switch (p) {
      case V::owl_intersectionOf:
      case V::owl_unionOf: {
        auto ops = class_expressions(o);
        if (!ops || ops->empty()) return std::nullopt;
        std::sort(ops->begin(), ops->end());
        ops->erase(std::unique(ops->begin(), ops->end()), ops->end());
        if (ops->size() == 1) return std::move(ops->front());
        if (p == V::owl_intersectionOf) return ClassExpression{ObjectIntersectionOf{std::move(*ops)}};
        return ClassExpression{ObjectUnionOf{std::move(*ops)}};
      }
      case V::owl_complementOf: {
        auto op = class_expression(o);
        if (!op) return std::nullopt;
        return ClassExpression{ObjectComplementOf{std::move(*op)}};
      }
      case V::owl_oneOf: {
        auto inds = individuals(o);
        if (!inds || inds->empty()) return std::nullopt;
        return ClassExpression{ObjectOneOf{std::move(*inds)}};
      }
      default:
        return std::nullopt;
    }
  }

  std::optional<ClassExpression> build_class_expression(std::uint32_t t) {
    for (V p : {V::owl_intersectionOf, V::owl_unionOf, V::owl_complementOf, V::owl_oneOf})
      if (std::uint32_t o = one(t, p); o != kNone) return boolean_expression(p, o);
    std::uint32_t p = one(t, V::owl_onProperty);
    if (p == kNone) {
      std::uint32_t props = one(t, V::owl_onProperties);
      auto items = props == kNone ? std::nullopt : list(props);
      if (!items) return std::nullopt;
      std::vector<DataProperty> dps;
      for (auto i : *items) {
        auto d = dp(i);
        if (!d) return std::nullopt;
        dps.push_back(*d);
      }
      for (V q : {V::owl_someValuesFrom, V::owl_allValuesFrom}) {
        std::uint32_t f = one(t, q);
        if (f == kNone) continue;
        auto range = data_range(f);
        if (!range) return std::nullopt;
        if (q == V::owl_someValuesFrom) return ClassExpression{DataSomeValuesFrom{std::move(dps), std::move(*range)}};
        return ClassExpression{DataAllValuesFrom{std::move(dps), std::move(*range)}};
      }
      return std::nullopt;
    }
    if (std::uint32_t f = one(t, V::owl_someValuesFrom); f != kNone)
      return quantified<ObjectSomeValuesFrom, DataSomeValuesFrom>(p, f);
    if (std::uint32_t f = one(t, V::owl_allValuesFrom); f != kNone)
      return quantified<ObjectAllValuesFrom, DataAllValuesFrom>(p, f);
    if (std::uint32_t v = one(t, V::owl_hasValue); v != kNone) {
      if (is_literal(v)) {
        auto prop = dp(p);
        if (!prop) return std::nullopt;
        return ClassExpression{DataHasValue{*prop, literal(v)}};
      }
      auto prop = ope(p);
      auto ind = individual(v);
      if (!prop || !ind) return std::nullopt;
      return ClassExpression{ObjectHasValue{std::move(*prop), std::move(*ind)}};
    }
    if (one(t, V::owl_hasSelf) != kNone) {
      auto prop = ope(p);
      if (!prop) return std::nullopt;
      return ClassExpression{ObjectHasSelf{std::move(*prop)}};
    }
    std::uint32_t on_class = one(t, V::owl_onClass);
    std::uint32_t on_range = one(t, V::owl_onDataRange);
    struct Card {
      V qualified, plain;
      int which;
    };
    for (Card c : {Card{V::owl_minQualifiedCardinality, V::owl_minCardinality, 0},
                   Card{V::owl_maxQualifiedCardinality, V::owl_maxCardinality, 1},
                   Card{V::owl_qualifiedCardinality, V::owl_cardinality, 2}}) {
      std::uint32_t n = one(t, c.qualified);
      std::uint32_t oc = on_class, orange = on_range;
      if (n == kNone) {
        n = one(t, c.plain);
        if (n == kNone) continue;
      }
      switch (c.which) {
        case 0: return counted<ObjectMinCardinality, DataMinCardinality>(p, n, oc, orange);
        case 1: return counted<ObjectMaxCardinality, DataMaxCardinality>(p, n, oc, orange);
        default: return counted<ObjectExactCardinality, DataExactCardinality>(p, n, oc, orange);
      }
    }
    return std::nullopt;
  }

  // ---- annotations ----------------------------------------------------------------------------------------------

  // Whether two terms denote the same thing: equal, or blank nodes whose descriptions match (a reification may
  // repeat the list or expression of its axiom as a copy of its own).
  bool same_structure(std::uint32_t a, std::uint32_t b, int d = 0) const {
    if (a == b) return true;
    if (!is_blank(a) || !is_blank(b) || d > 64) return false;
    auto ea = of(a), eb = of(b);
    if (ea.size() != eb.size()) return false;
    for (const auto& x : ea) {
      bool found = false;
      for (const auto& y : eb)
        if (x.p == y.p && same_structure(x.o, y.o, d + 1)) {
          found = true;
          break;
        }
      if (!found) return false;
    }
    return true;
  }

  // The nodes that reify the triple (s, p, o).
  std::vector<std::uint32_t> reifiers_of(std::uint32_t s, std::uint32_t p, std::uint32_t o) const {
    std::vector<std::uint32_t> out;
    if (reifiers.empty()) return out;
    if (auto it = reifiers.find(Key3{s, p, o}); it != reifiers.end()) out = it->second;
    if (out.empty() && (is_blank(s) || is_blank(o))) {
      auto it = loose_reifiers.find(Key3{is_blank(s) ? kNone : s, p, is_blank(o) ? kNone : o});
      if (it != loose_reifiers.end())
        for (auto r : it->second) {
          std::uint32_t rs = one(r, V::owl_annotatedSource), ro = one(r, V::owl_annotatedTarget);
          if (same_structure(s, rs) && same_structure(o, ro)) {
            out.push_back(r);
            note_structure(rs);
            note_structure(ro);
          }
        }
    }
    return out;
  }

  // The annotations that reifications of the triple (s, p, o) carry, all together.
  std::vector<Annotation> reified(std::uint32_t s, std::uint32_t p, std::uint32_t o) {
    std::vector<Annotation> out;
    if (reifiers.empty()) return out;
    if (depth > kMaxDepth) {
      too_deep = true;
      return out;
    }
    DepthGuard g(depth);
    for (auto r : reifiers_of(s, p, o)) {
      auto more = annotations_of(r);
      for (auto& a : more) out.push_back(std::move(a));
    }
    return out;
  }

  // The annotations stated on a node that stands for an axiom or an annotation.
  std::vector<Annotation> annotations_of(std::uint32_t node) {
    std::vector<Annotation> out;
    note(node);
    for (const auto& e : of(node)) {
      if (!annotation_predicate(e.p) || kind(e.p) == PropKind::Object || kind(e.p) == PropKind::Data) continue;
      auto v = annotation_value(e.o);
      if (!v) continue;
      out.push_back(Annotation{AnnotationProperty{iri(e.p)}, std::move(*v), reified(node, e.p, e.o)});
    }
    return out;
  }

  void emit(Component c, std::vector<Annotation> annotations = {}) {
    commit();
    insert_component(out, AnnotatedComponent{std::move(c), std::move(annotations)});
  }
  // The axiom of a main triple: once per reification, each with that reification's annotations, or once bare.
  void emit_for(const Triple& t, Component c, const Component* reversed = nullptr) {
    auto rs = reifiers_of(t.s, t.p, t.o);
    if (rs.empty()) {
      emit_once(std::move(c), {}, reversed);
      return;
    }
    DepthGuard g(depth);
    for (std::size_t i = 0; i < rs.size(); ++i)
      emit_once(i + 1 == rs.size() ? std::move(c) : c, annotations_of(rs[i]), reversed);
  }
  void emit_once(Component c, std::vector<Annotation> annotations, const Component* reversed) {
    normalize_annotations(annotations);
    if (reversed) {
      AnnotatedComponent mirror{*reversed, std::move(annotations)};
      if (out.contains(mirror)) {
        commit();  // the triple of the other direction stands for this one too
        return;
      }
      annotations = std::move(mirror.annotations);
    }
    emit(std::move(c), std::move(annotations));
  }

  // A symmetric binary axiom stated in both directions ("a owl:inverseOf b" and "b owl:inverseOf a") is one axiom.
  // A thing equivalent or the same to itself says nothing, and has no OWL 2 form.
  void emit_symmetric(const Triple& t, Component c, Component reversed) {
    if (t.s == t.o && (std::holds_alternative<EquivalentClasses>(c) || std::holds_alternative<SameIndividual>(c) ||
                       std::holds_alternative<EquivalentObjectProperties>(c) ||
                       std::holds_alternative<EquivalentDataProperties>(c)))
      return;
    emit_for(t, std::move(c), &reversed);
  }

  // ---- mapping --------------------------------------------------------------------------------------------------

  void build_index() {
    const std::size_t n = terms.size();
    offsets.assign(n + 1, 0);
    for (const auto& t : triples) ++offsets[t.s + 1];
    for (std::size_t i = 0; i < n; ++i) offsets[i + 1] += offsets[i];
    entries.resize(triples.size());
    entry_triple.resize(triples.size());
    used.assign(triples.size(), 0);
    std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (std::uint32_t i = 0; i < triples.size(); ++i) {
      const auto& t = triples[i];
      entry_triple[fill[t.s]] = i;
      entries[fill[t.s]++] = PO{t.p, t.o};
    }
    iris.resize(n);
  }

  void type_terms() {
    const std::size_t n = terms.size();
    flags.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const TermRec& r = terms[i];
      if (r.kind != TK::Iri) continue;
      if (is_reserved_iri(r.value) || r.value.starts_with(swrl_ns)) flags[i] |= kReserved;
      if (r.value.starts_with(xsd_ns)) flags[i] |= kBuiltinDatatype;
    }
    for (V v : {V::rdfs_Literal, V::rdf_PlainLiteral, V::rdf_XMLLiteral, V::rdf_langString, V::owl_real,
                V::owl_rational})
      flags[id(v)] |= kBuiltinDatatype;
    for (V v : {V::rdfs_label, V::rdfs_comment, V::rdfs_seeAlso, V::rdfs_isDefinedBy, V::owl_deprecated,
                V::owl_versionInfo, V::owl_priorVersion, V::owl_backwardCompatibleWith, V::owl_incompatibleWith})
      flags[id(v)] |= kAnnotation;
    for (auto text : {OWL2_NS_OWL "topObjectProperty", OWL2_NS_OWL "bottomObjectProperty"})
      if (auto it = iri_ids.find(std::string_view(text)); it != iri_ids.end()) flags[it->second] |= kObject;
    for (auto text : {OWL2_NS_OWL "topDataProperty", OWL2_NS_OWL "bottomDataProperty"})
      if (auto it = iri_ids.find(std::string_view(text)); it != iri_ids.end()) flags[it->second] |= kData;

    std::uint32_t preferred = kNone;
    for (const auto& t : triples) {
      if (is_blank(t.o)) flags[t.o] |= (flags[t.o] & kSeenAsObject) ? kShared : kSeenAsObject;
      if (is_blank(t.s) && is_structural_predicate(t.p)) flags[t.s] |= kStructural;
      if (t.p == id(V::owl_inverseOf)) {
        if (is_iri(t.s)) flags[t.s] |= kObject;
        if (is_iri(t.o)) flags[t.o] |= kObject;
      }
      if (t.p == id(V::rdfs_subClassOf) || t.p == id(V::owl_disjointWith)) {
        if (is_iri(t.s)) flags[t.s] |= kClassPosition;
        if (is_iri(t.o)) flags[t.o] |= kClassPosition;
      }
      if (t.p != id(V::rdf_type)) continue;
      if (is_iri(t.o) && !(flags[t.o] & kReserved)) flags[t.o] |= kClassPosition;
      if (is_blank(t.s) && is_structural_type(t.o)) flags[t.s] |= kStructural;
      switch (static_cast<V>(t.o)) {
        case V::owl_Class: case V::rdfs_Class: flags[t.s] |= kClass; break;
        case V::owl_ObjectProperty: case V::owl_InverseFunctionalProperty: case V::owl_ReflexiveProperty:
        case V::owl_IrreflexiveProperty: case V::owl_SymmetricProperty: case V::owl_AsymmetricProperty:
        case V::owl_TransitiveProperty:
          flags[t.s] |= kObject;
          break;
        case V::owl_DatatypeProperty: flags[t.s] |= kData; break;
        case V::owl_AnnotationProperty: flags[t.s] |= kAnnotation; break;
        case V::rdfs_Datatype: flags[t.s] |= kDatatype; break;
        case V::swrl_Variable: flags[t.s] |= kVariable; break;
        case V::owl_Ontology:
          if (ontology == kNone) ontology = t.s;
          break;
        default: break;
      }
    }
    // An untyped property whose range is a class (not a data range) is an object property, in its assertions too.
    for (const auto& t : triples)
      if (t.p == id(V::rdfs_range) && is_iri(t.s) && !(flags[t.s] & (kObject | kData | kAnnotation | kReserved)) &&
          is_class_range(t.o))
        flags[t.s] |= kObject;
    // A document that types no ontology node but imports names its ontology by the subject of owl:imports.
    if (ontology == kNone)
      for (const auto& t : triples)
        if (t.p == id(V::owl_imports) && is_iri(t.o)) {
          ontology = t.s;
          break;
        }
    // Prefer an ontology node that is not itself imported.
    if (ontology != kNone) {
      std::vector<std::uint32_t> candidates;
      for (const auto& t : triples)
        if (t.p == id(V::rdf_type) && t.o == id(V::owl_Ontology)) candidates.push_back(t.s);
      boost::unordered_flat_set<std::uint32_t> imported;
      for (const auto& t : triples)
        if (t.p == id(V::owl_imports)) imported.insert(t.o);
      for (auto c : candidates)
        if (!imported.contains(c)) {
          preferred = c;
          break;
        }
      if (preferred != kNone) ontology = preferred;
    }
    for (const auto& t : triples) {
      if (t.p != id(V::owl_annotatedSource) || !is_blank(t.s)) continue;
      std::uint32_t p = one(t.s, V::owl_annotatedProperty);
      std::uint32_t o = one(t.s, V::owl_annotatedTarget);
      if (p == kNone || o == kNone) continue;
      reifiers[Key3{t.o, p, o}].push_back(t.s);
      if (is_blank(t.o) || is_blank(o))
        loose_reifiers[Key3{is_blank(t.o) ? kNone : t.o, p, is_blank(o) ? kNone : o}].push_back(t.s);
    }
  }

  // The typing of a variable is used when a rule that was read uses the variable (as an atom's argument, directly
  // or in a built-in's list).
  void use_variable_typing() {
    boost::unordered_flat_set<std::uint32_t> arguments;
    for (std::size_t i = 0; i < triples.size(); ++i) {
      const Triple& t = triples[i];
      if (used[i] && (t.p == id(V::swrl_argument1) || t.p == id(V::swrl_argument2) || t.p == id(V::rdf_first)))
        arguments.insert(t.o);
    }
    for (std::size_t i = 0; i < triples.size(); ++i) {
      const Triple& t = triples[i];
      if (t.p == id(V::rdf_type) && t.o == id(V::swrl_Variable) && arguments.contains(t.s)) used[i] = 1;
    }
  }

  // A triple that gave nothing and gives a literal to a thing of its own, such as "x owl:sameAs 3", is kept as an
  // annotation assertion rather than dropped, so that a save keeps it.
  void keep_leftover_literal_triples() {
    for (std::size_t i = 0; i < triples.size(); ++i) {
      const Triple& t = triples[i];
      if (used[i] || !is_iri(t.p) || !is_literal(t.o) || t.s == ontology || t.p == id(V::rdf_type)) continue;
      AnnotationSubject subject;
      if (is_iri(t.s)) subject = iri(t.s);
      else if (is_blank(t.s) && !(flags[t.s] & kStructural)) subject = anonymous(t.s);
      else continue;
      current = i;
      visited.clear();
      emit(AnnotationAssertion{std::move(subject), AnnotationProperty{iri(t.p)}, AnnotationValue{literal(t.o)}});
    }
  }

  // The ontology ID is always there, empty for a graph without an owl:Ontology node, as for "Ontology()".
  void map_header() {
    OntologyID oid;
    if (ontology == kNone) {
      emit(oid);
      return;
    }
    if (is_iri(ontology)) oid.iri = iri(ontology);
    if (std::uint32_t v = one(ontology, V::owl_versionIRI); is_iri(v)) oid.version_iri = iri(v);
    emit(oid);
    for (std::uint32_t pos = offsets[ontology]; pos < offsets[ontology + 1]; ++pos) {
      const PO& e = entries[pos];
      std::uint8_t& mark = used[entry_triple[pos]];
      if ((e.p == id(V::rdf_type) && e.o == id(V::owl_Ontology)) || (e.p == id(V::owl_versionIRI) && is_iri(e.o))) {
        mark = 1;
        continue;
      }
      if (e.p == id(V::owl_imports)) {
        if (is_iri(e.o)) {
          emit(Import{iri(e.o)});
          mark = 1;
        }
        continue;
      }
      if (!annotation_predicate(e.p) || kind(e.p) == PropKind::Object || kind(e.p) == PropKind::Data) continue;
      auto v = annotation_value(e.o);
      if (!v) continue;
      emit(OntologyAnnotation{Annotation{AnnotationProperty{iri(e.p)}, std::move(*v), reified(ontology, e.p, e.o)}});
      mark = 1;
    }
  }

  // Every explicitly typed IRI is declared, built-in vocabulary included (rdfs:label typed owl:AnnotationProperty,
  // xsd:date typed rdfs:Datatype); nothing is declared that the graph does not type.
  void map_declaration(const Triple& t) {
    if (!is_iri(t.s)) return;
    switch (static_cast<V>(t.o)) {
      case V::owl_Class: emit_for(t, DeclareClass{Class{iri(t.s)}}); break;
      case V::owl_ObjectProperty: emit_for(t, DeclareObjectProperty{ObjectProperty{iri(t.s)}}); break;
      case V::owl_DatatypeProperty: emit_for(t, DeclareDataProperty{DataProperty{iri(t.s)}}); break;
      case V::owl_AnnotationProperty: emit_for(t, DeclareAnnotationProperty{AnnotationProperty{iri(t.s)}}); break;
      case V::owl_NamedIndividual: emit_for(t, DeclareNamedIndividual{NamedIndividual{iri(t.s)}}); break;
      case V::rdfs_Datatype: emit_for(t, DeclareDatatype{Datatype{iri(t.s)}}); break;
      // The OWL 1 vocabulary that still says what an entity is: an RDFS class is a class; a transitive, symmetric
      // or inverse-functional property can only be an object property.
      case V::rdfs_Class:
        if (!has(t.s, V::rdf_type, id(V::owl_Class)))
          emit_for(t, DeclareClass{Class{iri(t.s)}});
        break;
      case V::owl_TransitiveProperty:
      case V::owl_SymmetricProperty:
      case V::owl_InverseFunctionalProperty:
        if (!(flags[t.s] & kReserved) && !has(t.s, V::rdf_type, id(V::owl_ObjectProperty)))
          emit(DeclareObjectProperty{ObjectProperty{iri(t.s)}});
        break;
      default: break;
    }
  }

  // Only an object property has these characteristics; an untyped functional property is neither kind.
  template <class T>
  void characteristic(const Triple& t) {
    if (kind(t.s) != PropKind::Object) return;
    if (auto p = ope(t.s)) emit_for(t, T{std::move(*p)});
  }

  std::optional<std::vector<ObjectPropertyExpression>> opes(const std::vector<std::uint32_t>& items) {
    std::vector<ObjectPropertyExpression> out;
    for (auto i : items) {
      auto p = ope(i);
      if (!p) return std::nullopt;
      out.push_back(std::move(*p));
    }
    return out;
  }
  std::optional<std::vector<DataProperty>> dps(const std::vector<std::uint32_t>& items) {
    std::vector<DataProperty> out;
    for (auto i : items) {
      auto p = dp(i);
      if (!p) return std::nullopt;
      out.push_back(*p);
    }
    return out;
  }

  PropKind kind_of_group(const std::vector<std::uint32_t>& items) const {
    for (auto i : items)
      if (auto k = kind(i); k != PropKind::Unknown) return k;
    return PropKind::Unknown;
  }

  void map_typed_node(const Triple& t) {
    const std::uint32_t n = t.s;
    note(n);
    switch (static_cast<V>(t.o)) {
      case V::owl_AllDisjointClasses: {
        std::uint32_t m = one(n, V::owl_members);
        if (auto ces = m == kNone ? std::nullopt : class_expressions(m))
          emit(DisjointClasses{std::move(*ces)}, annotations_of(n));
        return;
      }
      case V::owl_AllDisjointProperties: {
        std::uint32_t m = one(n, V::owl_members);
        auto items = m == kNone ? std::nullopt : list(m);
        if (!items) return;
        // A group that nothing types is read as data properties.
        if (PropKind k = kind_of_group(*items); k == PropKind::Data || k == PropKind::Unknown) {
          if (auto ps = dps(*items)) emit(DisjointDataProperties{std::move(*ps)}, annotations_of(n));
        } else if (auto ps = opes(*items)) {
          emit(DisjointObjectProperties{std::move(*ps)}, annotations_of(n));
        }
        return;
      }
      case V::owl_AllDifferent: {
        std::uint32_t m = one(n, V::owl_members);
        if (m == kNone) m = one(n, V::owl_distinctMembers);
        if (auto inds = m == kNone ? std::nullopt : individuals(m))
          emit(DifferentIndividuals{std::move(*inds)}, annotations_of(n));
        return;
      }
      case V::owl_NegativePropertyAssertion: {
        auto from = individual(one(n, V::owl_sourceIndividual));
        std::uint32_t p = one(n, V::owl_assertionProperty);
        if (!from || p == kNone) return;
        if (std::uint32_t v = one(n, V::owl_targetValue); is_literal(v)) {
          if (auto d = dp(p)) emit(NegativeDataPropertyAssertion{*d, std::move(*from), literal(v)}, annotations_of(n));
        } else if (auto to = individual(one(n, V::owl_targetIndividual))) {
          if (auto o = ope(p))
            emit(NegativeObjectPropertyAssertion{std::move(*o), std::move(*from), std::move(*to)}, annotations_of(n));
        }
        return;
      }
      case V::swrl_Imp: {
        auto body = atoms(one(n, V::swrl_body));
        auto head = atoms(one(n, V::swrl_head));
        if (body && head) emit(Rule{std::move(*body), std::move(*head)}, annotations_of(n));
        return;
      }
      default:
        return;
    }
  }

  // ---- SWRL -----------------------------------------------------------------------------------------------------

  std::optional<IArgument> i_argument(std::uint32_t t) {
    if (is_iri(t) && (flags[t] & kVariable)) return IArgument{Variable{iri(t)}};
    if (auto i = individual(t)) return IArgument{std::move(*i)};
    return std::nullopt;
  }
  std::optional<DArgument> d_argument(std::uint32_t t) {
    if (is_iri(t) && (flags[t] & kVariable)) return DArgument{Variable{iri(t)}};
    if (is_literal(t)) return DArgument{literal(t)};
    return std::nullopt;
  }

  std::optional<Atom> atom(std::uint32_t a) {
    std::uint32_t a1 = one(a, V::swrl_argument1), a2 = one(a, V::swrl_argument2);
    if (has(a, V::rdf_type, id(V::swrl_ClassAtom))) {
      auto c = class_expression(one(a, V::swrl_classPredicate));
      auto x = i_argument(a1);
      if (!c || !x) return std::nullopt;
      return Atom{ClassAtom{std::move(*c), std::move(*x)}};
    }
    if (has(a, V::rdf_type, id(V::swrl_DataRangeAtom))) {
      auto r = data_range(one(a, V::swrl_dataRange));
      auto x = d_argument(a1);
      if (!r || !x) return std::nullopt;
      return Atom{DataRangeAtom{std::move(*r), std::move(*x)}};
    }
    if (has(a, V::rdf_type, id(V::swrl_IndividualPropertyAtom))) {
      auto p = ope(one(a, V::swrl_propertyPredicate));
      auto x = i_argument(a1), y = i_argument(a2);
      if (!p || !x || !y) return std::nullopt;
      return Atom{ObjectPropertyAtom{std::move(*p), std::move(*x), std::move(*y)}};
    }
    if (has(a, V::rdf_type, id(V::swrl_DatavaluedPropertyAtom))) {
      auto p = dp(one(a, V::swrl_propertyPredicate));
      auto x = i_argument(a1);
      auto y = d_argument(a2);
      if (!p || !x || !y) return std::nullopt;
      return Atom{DataPropertyAtom{*p, std::move(*x), std::move(*y)}};
    }
    if (has(a, V::rdf_type, id(V::swrl_BuiltinAtom))) {
      std::uint32_t b = one(a, V::swrl_builtin);
      std::uint32_t l = one(a, V::swrl_arguments);
      auto items = l == kNone ? std::nullopt : list(l);
      if (!is_iri(b) || !items) return std::nullopt;
      BuiltInAtom out{iri(b), {}};
      for (auto i : *items) {
        auto x = d_argument(i);
        if (!x) return std::nullopt;
        out.args.push_back(std::move(*x));
      }
      return Atom{std::move(out)};
    }
    bool same = has(a, V::rdf_type, id(V::swrl_SameIndividualAtom));
    if (same || has(a, V::rdf_type, id(V::swrl_DifferentIndividualsAtom))) {
      auto x = i_argument(a1), y = i_argument(a2);
      if (!x || !y) return std::nullopt;
      if (same) return Atom{SameIndividualAtom{std::move(*x), std::move(*y)}};
      return Atom{DifferentIndividualsAtom{std::move(*x), std::move(*y)}};
    }
    return std::nullopt;
  }

  std::optional<std::vector<Atom>> atoms(std::uint32_t head) {
    if (head == kNone) return std::nullopt;
    auto items = list(head);
    if (!items) return std::nullopt;
    std::vector<Atom> out;
    for (auto i : *items) {
      auto a = atom(i);
      if (!a) return std::nullopt;
      out.push_back(std::move(*a));
    }
    return out;
  }

  // ---- the triple-by-triple pass ----------------------------------------------------------------------------------

  void map_type(const Triple& t) {
    if (t.o < vocabulary_size) {
      map_declaration(t);
      switch (static_cast<V>(t.o)) {
        case V::owl_FunctionalProperty:
          if (kind(t.s) == PropKind::Data) {
            if (auto d = dp(t.s)) emit_for(t, FunctionalDataProperty{*d});
          } else {
            characteristic<FunctionalObjectProperty>(t);
          }
          return;
        case V::owl_InverseFunctionalProperty: characteristic<InverseFunctionalObjectProperty>(t); return;
        case V::owl_ReflexiveProperty: characteristic<ReflexiveObjectProperty>(t); return;
        case V::owl_IrreflexiveProperty: characteristic<IrreflexiveObjectProperty>(t); return;
        case V::owl_SymmetricProperty: characteristic<SymmetricObjectProperty>(t); return;
        case V::owl_AsymmetricProperty: characteristic<AsymmetricObjectProperty>(t); return;
        case V::owl_TransitiveProperty: characteristic<TransitiveObjectProperty>(t); return;
        case V::owl_Thing: case V::owl_Nothing: break;  // class assertions below
        default:
          // The n-ary forms are read on a node of their own; some documents name that node.
          if (is_blank(t.s) || t.o == id(V::owl_AllDifferent) || t.o == id(V::owl_AllDisjointClasses) ||
              t.o == id(V::owl_AllDisjointProperties))
            map_typed_node(t);
          return;
      }
    }
    // Built-in vocabulary types nothing, but for the top and bottom classes and a built-in IRI outside the
    // mapping's own terms that the document types as a class (rdf:Bag, say).
    if (is_iri(t.o) && (flags[t.o] & kReserved) && t.o != id(V::owl_Thing) && t.o != id(V::owl_Nothing) &&
        !(t.o >= vocabulary_size && (flags[t.o] & kClass)))
      return;
    if (is_literal(t.o) || t.s == ontology || has_flag(t.s, kStructural)) return;
    auto c = class_expression(t.o);
    auto x = individual(t.s);
    if (c && x) emit_for(t, ClassAssertion{std::move(*c), std::move(*x)});
  }

  // A property that nothing types is an annotation property, as its assertions are annotation assertions.
  void map_sub_property(const Triple& t) {
    PropKind k = kind(t.s);
    if (k == PropKind::Unknown) k = kind(t.o);
    if (k == PropKind::Unknown && is_iri(t.s) && is_iri(t.o) && !(flags[t.s] & kReserved)) k = PropKind::Annotation;
    switch (k) {
      case PropKind::Data: {
        auto a = dp(t.s), b = dp(t.o);
        if (a && b) emit_for(t, SubDataPropertyOf{*a, *b});
        return;
      }
      case PropKind::Annotation:
        if (is_iri(t.s) && is_iri(t.o))
          emit_for(t, SubAnnotationPropertyOf{AnnotationProperty{iri(t.s)}, AnnotationProperty{iri(t.o)}});
        return;
      default: {
        auto a = ope(t.s), b = ope(t.o);
        if (a && b) emit_for(t, SubObjectPropertyOf{std::move(*a), std::move(*b)});
        return;
      }
    }
  }

  // An untyped built-in property is read as the untyped properties of the document are: an object property when
  // its range is a class, an annotation property otherwise.
  void map_domain(const Triple& t) {
    PropKind k = kind(t.s);
    if (k == PropKind::Unknown && is_iri(t.s) && (flags[t.s] & kReserved) && has_class_range(t.s))
      k = PropKind::Object;
    if (k == PropKind::Unknown && is_iri(t.s) && is_iri(t.o)) k = PropKind::Annotation;
    switch (k) {
      case PropKind::Annotation:
        if (is_iri(t.s) && is_iri(t.o)) emit_for(t, AnnotationPropertyDomain{AnnotationProperty{iri(t.s)}, iri(t.o)});
        return;
      case PropKind::Data: {
        auto d = dp(t.s);
        auto c = class_expression(t.o);
        if (d && c) emit_for(t, DataPropertyDomain{*d, std::move(*c)});
        return;
      }
      default: {
        auto p = ope(t.s);
        auto c = class_expression(t.o);
        if (p && c) emit_for(t, ObjectPropertyDomain{std::move(*p), std::move(*c)});
        return;
      }
    }
  }

  void map_range(const Triple& t) {
    PropKind k = kind(t.s);
    if (k == PropKind::Unknown || typed_both_ways(t.s)) k = is_data_range(t.o) ? PropKind::Data : PropKind::Object;
    switch (k) {
      case PropKind::Annotation:
        if (is_iri(t.s) && is_iri(t.o)) emit_for(t, AnnotationPropertyRange{AnnotationProperty{iri(t.s)}, iri(t.o)});
        return;
      case PropKind::Data: {
        auto d = dp(t.s);
        auto r = data_range(t.o);
        if (d && r) emit_for(t, DataPropertyRange{*d, std::move(*r)});
        return;
      }
      default: {
        auto p = ope(t.s);
        auto c = class_expression(t.o);
        if (p && c) emit_for(t, ObjectPropertyRange{std::move(*p), std::move(*c)});
        return;
      }
    }
  }

  void map_assertion(const Triple& t) {
    // Built-in predicates say nothing here, except the annotation properties and the top and bottom properties.
    if (!is_iri(t.p) || ((flags[t.p] & kReserved) && !(flags[t.p] & (kAnnotation | kObject | kData)))) return;
    if (is_blank(t.s) && (flags[t.s] & kStructural)) return;
    if (t.s == ontology) return;  // ontology annotations come from the header
    // A property typed both ways asserts data values with literals and individuals otherwise.
    PropKind k = kind(t.p);
    if ((flags[t.p] & kData) && is_literal(t.o)) k = PropKind::Data;
    if (k == PropKind::Object && !is_literal(t.o)) {
      auto from = individual(t.s), to = individual(t.o);
      if (from && to)
        emit_for(t, ObjectPropertyAssertion{ObjectProperty{iri(t.p)}, std::move(*from), std::move(*to)});
      return;
    }
    if (k == PropKind::Data && is_literal(t.o)) {
      if (auto from = individual(t.s)) emit_for(t, DataPropertyAssertion{DataProperty{iri(t.p)}, std::move(*from), literal(t.o)});
      return;
    }
    AnnotationSubject subject;
    if (is_iri(t.s)) subject = iri(t.s);
    else if (is_blank(t.s)) subject = anonymous(t.s);
    else return;
    auto v = annotation_value(t.o);
    if (v) emit_for(t, AnnotationAssertion{std::move(subject), AnnotationProperty{iri(t.p)}, std::move(*v)});
  }

  void map_triple(const Triple& t) {
    switch (static_cast<V>(t.p)) {
      case V::rdf_type: map_type(t); return;
      case V::rdfs_subClassOf: {
        auto a = class_expression(t.s), b = class_expression(t.o);
        if (a && b) emit_for(t, SubClassOf{std::move(*a), std::move(*b)});
        return;
      }
      case V::owl_equivalentClass: {
        if ((is_iri(t.s) && (flags[t.s] & kDatatype)) || (is_blank(t.o) && is_data_range(t.o))) {
          auto r = data_range(t.o);
          if (is_iri(t.s) && r) emit_for(t, DatatypeDefinition{Datatype{iri(t.s)}, std::move(*r)});
          return;
        }
        // Two IRIs that nothing types could as well be datatypes: the triple says nothing.
        if (!known_class(t.s) && !known_class(t.o)) return;
        auto a = class_expression(t.s), b = class_expression(t.o);
        if (a && b && !(*a == *b)) emit_symmetric(t, EquivalentClasses{{*a, *b}}, EquivalentClasses{{*b, *a}});
        return;
      }
      case V::owl_intersectionOf:
      case V::owl_unionOf:
      case V::owl_complementOf:
      case V::owl_oneOf: {
        // The OWL 1 form of a definition: a named class that is itself the expression.
        if (!is_iri(t.s) || (flags[t.s] & (kDatatype | kBuiltinDatatype))) return;
        if ((flags[t.s] & kReserved) && t.s != id(V::owl_Thing) && t.s != id(V::owl_Nothing)) return;
        if (auto c = boolean_expression(static_cast<V>(t.p), t.o))
          emit_for(t, EquivalentClasses{{ClassExpression{Class{iri(t.s)}}, std::move(*c)}});
        return;
      }
      case V::owl_disjointWith: {
        auto a = class_expression(t.s), b = class_expression(t.o);
        if (a && b) emit_symmetric(t, DisjointClasses{{*a, *b}}, DisjointClasses{{*b, *a}});
        return;
      }
      case V::owl_disjointUnionOf: {
        auto ces = class_expressions(t.o);
        if (is_iri(t.s) && ces) emit_for(t, DisjointUnion{Class{iri(t.s)}, std::move(*ces)});
        return;
      }
      case V::rdfs_subPropertyOf: map_sub_property(t); return;
      case V::owl_propertyChainAxiom: {
        auto items = list(t.o);
        auto sup = ope(t.s);
        auto chain = items ? opes(*items) : std::nullopt;
        if (sup && chain) emit_for(t, SubObjectPropertyOf{ObjectPropertyChain{std::move(*chain)}, std::move(*sup)});
        return;
      }
      case V::owl_equivalentProperty:
      case V::owl_propertyDisjointWith: {
        PropKind k = kind(t.s);
        if (k == PropKind::Unknown) k = kind(t.o);
        bool equivalent = t.p == id(V::owl_equivalentProperty);
        if (k == PropKind::Unknown) return;  // annotation properties have neither axiom
        if (k == PropKind::Data) {
          auto a = dp(t.s), b = dp(t.o);
          if (!a || !b) return;
          if (equivalent) emit_symmetric(t, EquivalentDataProperties{{*a, *b}}, EquivalentDataProperties{{*b, *a}});
          else emit_symmetric(t, DisjointDataProperties{{*a, *b}}, DisjointDataProperties{{*b, *a}});
        } else if (k != PropKind::Annotation) {
          auto a = ope(t.s), b = ope(t.o);
          if (!a || !b) return;
          if (equivalent) emit_symmetric(t, EquivalentObjectProperties{{*a, *b}}, EquivalentObjectProperties{{*b, *a}});
          else emit_symmetric(t, DisjointObjectProperties{{*a, *b}}, DisjointObjectProperties{{*b, *a}});
        }
        return;
      }
      case V::owl_inverseOf: {
        if (!is_iri(t.s)) return;  // a blank subject is an inverse property expression
        auto a = ope(t.s), b = ope(t.o);
        if (a && b) emit_symmetric(t, InverseObjectProperties{*a, *b}, InverseObjectProperties{*b, *a});
        return;
      }
      case V::rdfs_domain: map_domain(t); return;
      case V::rdfs_range: map_range(t); return;
      case V::owl_hasKey: {
        auto cls = class_expression(t.s);
        auto items = list(t.o);
        if (!cls || !items) return;
        HasKey key{std::move(*cls), {}, {}};
        // A key property that nothing types is a data property, as in the groups of disjoint properties.
        for (auto i : *items) {
          if (kind(i) == PropKind::Object) {
            if (auto o = ope(i)) key.object_properties.push_back(std::move(*o));
            else return;
          } else if (auto d = dp(i)) {
            key.data_properties.push_back(*d);
          } else {
            return;
          }
        }
        emit_for(t, std::move(key));
        return;
      }
      case V::owl_sameAs:
      case V::owl_differentFrom: {
        auto a = individual(t.s), b = individual(t.o);
        if (!a || !b) return;
        if (t.p == id(V::owl_sameAs)) emit_symmetric(t, SameIndividual{{*a, *b}}, SameIndividual{{*b, *a}});
        else emit_symmetric(t, DifferentIndividuals{{*a, *b}}, DifferentIndividuals{{*b, *a}});
        return;
      }
      default:
        map_assertion(t);
        return;
    }
  }

  ComponentSet finish() {
    build_index();
    type_terms();
    // The lookup tables of interning are not needed any more.
    StrIds().swap(iri_ids);
    StrIds().swap(blank_ids);
    StrIds().swap(literal_ids);
    // Nearly every component has a main triple on an IRI or a node of its own; room for those avoids rehashing.
    std::size_t estimate = 16;
    for (const auto& t : triples)
      if (is_iri(t.s) || !(flags[t.s] & kStructural)) ++estimate;
    out.reserve(std::min(estimate, triples.size()));
    map_header();
    for (std::size_t i = 0; i < triples.size(); ++i) {
      current = i;
      visited.clear();
      map_triple(triples[i]);
    }
    keep_leftover_literal_triples();
    use_variable_typing();
    for (auto u : used) unused += u == 0;
    return std::move(out);
  }
};

RdfToOwlMapper::RdfToOwlMapper(IriCache& cache) : graph_(std::make_unique<Graph>(cache)) {}
RdfToOwlMapper::~RdfToOwlMapper() = default;

void RdfToOwlMapper::reserve(std::size_t triples) {
  graph_->triples.reserve(triples);
  graph_->terms.reserve(triples / 2);
}

void RdfToOwlMapper::add(const rdf::RdfTriple& triple) {
  Graph& g = *graph_;
  // Descriptions list their properties one after the other: the subject repeats, and few predicates recur.
  std::uint32_t s = g.last_subject;
  if (s == kNone || triple.subject.kind != g.last_subject_kind || triple.subject.value != g.terms[s].value) {
    s = g.intern(triple.subject);
    g.last_subject = s;
    g.last_subject_kind = triple.subject.kind;
  }
  std::uint32_t p = g.intern_recent(triple.predicate);
  std::uint32_t o = g.intern_recent(triple.object);
  g.triples.push_back(Graph::Triple{s, p, o});
}

ComponentSet RdfToOwlMapper::finish() { return graph_->finish(); }
std::size_t RdfToOwlMapper::unused_triples() const { return graph_->unused; }
bool RdfToOwlMapper::nested_too_deeply() const { return graph_->too_deep; }
const std::optional<std::string>& RdfToOwlMapper::invalid_iri() const { return graph_->invalid_iri; }

ComponentSet map_rdf_to_owl(std::span<const rdf::RdfTriple> triples, IriCache& cache) {
  RdfToOwlMapper mapper(cache);
  for (const auto& t : triples) mapper.add(t);
  return mapper.finish();
}

}  // namespace owl2
