// The reverse mapping, from an RDF graph to OWL 2 components. The graph index (terms, triples, each subject's
// triples) is built in rdf_graph_index.cpp; this file holds only what the triples mean: the typing of each term,
// then one pass that maps each triple and marks the triples it used.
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

#include "owl2/rdf_graph_index.hpp"
#include "owl2/rdf_vocabulary.hpp"

namespace owl2 {

using namespace rdfvocab;

namespace {

// Limit on `depth`, the nesting counter that DepthGuard raises in data_range, class_expression,
// reified and emit_for. Past it the walk stops descending, returns nothing and sets too_deep, so a
// document whose expressions nest thousands deep yields no component for that triple instead of
// recursing further.
constexpr int kMaxDepth = 2000;

// What the typing triples say about a term.
enum Flag : std::uint16_t {
  // Each flag is one bit of the 16-bit word that `flags` keeps per term number. type_terms sets
  // every bit before the pass, except kInProgress, which class_expression sets and clears around a
  // single build.
  kClass = 1,
  kObject = 2,
  kData = 4,
  kAnnotation = 8,
  kDatatype = 16,
  kStructural = 32,  // a blank node that is part of an expression, list, reification or n-ary axiom
  // Set on a term typed swrl:Variable; individual_argument and data_argument read only this bit to
  // turn an IRI into a rule variable.
  kVariable = 64,
  kReserved = 128,  // IRI in the rdf, rdfs, owl, xsd or swrl namespaces
  kBuiltinDatatype = 256,
  kShared = 512,      // a blank node that is the object of more than one triple
  // Set the first time a blank node is met as an object; a second time adds kShared. A node that
  // is the object of two triples therefore ends with both bits, and class_expression memoises it.
  kSeenAsObject = 1024,
  // Marks a blank node whose class expression is being built, so that meeting it again below
  // itself reads as a cycle and yields nothing.
  kInProgress = 2048,
  kClassPosition = 4096,  // an IRI where only a class may stand: the class of rdf:type, a side of rdfs:subClassOf
};

// Key of the reification tables. In loose_reifiers a blank source or target position holds
// kNoTerm, so reifications whose copies are different blank nodes still meet under one key.
struct TripleKey {
  std::uint32_t subject, predicate, object;
  friend bool operator==(const TripleKey&, const TripleKey&) = default;
};
// Multiplicative mixing: subject and predicate are packed into one 64-bit word and multiplied, the
// object is multiplied separately, and the high bits of the first product are folded back down
// with a shift and xor.
struct TripleKeyHash {
  std::size_t operator()(const TripleKey& k) const {
    std::uint64_t h = (std::uint64_t(k.subject) << 32 | k.predicate) * 0x9e3779b97f4a7c15ULL;
    return h ^ (std::uint64_t(k.object) * 0xc2b2ae3d27d4eb4fULL) ^ (h >> 29);
  }
};

// Unknown means the typing triples say nothing. Callers each choose their own default: annotation
// in map_sub_property and map_domain, data in hasKey and disjoint-property groups, and a choice by
// the range in map_range.
enum class PropertyKind { Object, Data, Annotation, Unknown };

// Predicates whose subject is part of a larger structure. type_terms marks a blank subject of any
// of them kStructural, and map_type and map_assertion then skip that subject's other triples. The
// cast works because vocabulary terms take the first term numbers, so a term number equal to a V
// value is that vocabulary term.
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

// Types that make a blank subject structural in the same way: expressions, lists, n-ary axiom
// nodes, reifications, rule parts and the ontology node.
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

// The mapping of one frozen graph: what its typing says of each term, then one pass over its triples.
class Mapping {
 public:
  // The order matters. `used` and `iris` are sized by triple and term count before type_terms
  // runs. type_terms calls object_of, which records blank nodes in `visited`, so the list is
  // emptied afterwards; otherwise the first commit would mark every reification node's triples as
  // used.
  Mapping(const GraphIndex& graph, IriCache& cache, const std::array<std::uint32_t, 4>& top_properties)
      : graph(graph), triples(graph.triples()), cache(cache) {
    // One byte per triple, 0 until commit or map_header marks it; run counts the zeros into
    // `unused`.
    used.assign(triples.size(), 0);
    // Filled lazily by iri(), so a term's Iri is made at most once however many components use it.
    iris.resize(graph.term_count());
    type_terms(top_properties);
    visited.clear();  // the typing looks at reification nodes but uses none of them
  }

  // Maps the whole graph once and moves the result out, so it is meant to be called a single time
  // per Mapping.
  ComponentSet run();
  // Number of triples no component accounted for, set at the end of run.
  std::size_t unused = 0;
  // Stays set once any depth check fails; finish copies it into the mapper's state.
  bool too_deep = false;  // an expression nested deeper than kMaxDepth was met

 private:
  const GraphIndex& graph;
  const GraphVector<GraphTriple>& triples;
  IriCache& cache;

  // Indexed by term number, one word per term, all bits zero for terms the typing says nothing
  // about.
  GraphVector<std::uint16_t> flags;
  // Empty until iri() is asked for that term.
  GraphVector<std::optional<Iri>> iris;
  // Exact key (source, property, target) to the reification nodes, in the order their
  // owl:annotatedSource triples came.
  boost::unordered_flat_map<TripleKey, std::vector<std::uint32_t>, TripleKeyHash> reifiers;
  // Reifications with a blank source or target, keyed with those positions left open (kNoTerm).
  boost::unordered_flat_map<TripleKey, std::vector<std::uint32_t>, TripleKeyHash> loose_reifiers;
  // Only kShared blank nodes are entered. A failed build is stored as an empty optional too, so a
  // shared node that is no class expression is not built again.
  boost::unordered_flat_map<std::uint32_t, std::optional<ClassExpression>> class_expression_memo;
  // The ontology node chosen by type_terms, or kNoTerm; map_type, map_assertion and
  // keep_leftover_literal_triples skip its triples because map_header reads them.
  std::uint32_t ontology = kNoTerm;
  // The components found so far; emit_once looks in it for mirrored symmetric axioms.
  ComponentSet out;
  // Current nesting depth of the recursive readers, only ever changed through DepthGuard.
  int depth = 0;

  // Which triples the mapping uses. The nodes looked at while one triple is mapped are collected in `visited`;
  // when that triple gives a component, the triple itself and every triple of those nodes count as used.
  GraphVector<std::uint8_t> used;  // by triple position
  // Mutable so that the const lookups object_of and has_triple can record blank nodes they read.
  // Reset at the start of each triple, so nodes read while trying a triple that gives nothing are
  // forgotten.
  mutable std::vector<std::uint32_t> visited;
  // SIZE_MAX while no main triple is being mapped, as during map_header; commit then marks only
  // the triples of the visited nodes.
  std::size_t current = SIZE_MAX;  // the triple being mapped

  // ---- graph access -----------------------------------------------------------------------------------------------

  bool is_iri(std::uint32_t t) const { return graph.is_iri(t); }
  // Like is_iri and is_literal, false for kNoTerm, so results of object_of can be passed
  // unchecked.
  bool is_blank(std::uint32_t t) const { return graph.is_blank(t); }
  bool is_literal(std::uint32_t t) const { return graph.is_literal(t); }
  // kNoTerm has no slot in `flags`, hence the check before indexing.
  bool has_flag(std::uint32_t t, std::uint16_t f) const { return t != kNoTerm && (flags[t] & f) != 0; }
  // For a literal only the lexical form: intern stores value, datatype and language in one key and
  // keeps value as its first part.
  std::string_view text_of(std::uint32_t t) const { return graph.term(t).value; }

  // Empty for a literal or kNoTerm, so callers may pass any term.
  std::span<const GraphEdge> edges_of(std::uint32_t subject) const { return graph.edges_of(subject); }
  // The object of the first triple (subject, predicate, _), or kNoTerm. A blank subject counts as looked at.
  std::uint32_t object_of(std::uint32_t subject, V predicate) const {
    // The first match in edge order, which is the order of the subject's triples in the document.
    // A cell with two rdf:first triples is read by the first of them.
    if (is_blank(subject)) visited.push_back(subject);
    for (const auto& e : edges_of(subject))
      if (e.predicate == id(predicate)) return e.object;
    return kNoTerm;
  }
  // Recording the subject here means that a type test alone, as in atom(), still counts the node's
  // triples as used once a component comes out.
  bool has_triple(std::uint32_t subject, V predicate, std::uint32_t object) const {
    if (is_blank(subject)) visited.push_back(subject);
    for (const auto& e : edges_of(subject))
      if (e.predicate == id(predicate) && e.object == object) return true;
    return false;
  }

  // The members of an RDF list. After the first cell any IRI ends it, not only rdf:nil: some documents close their
  // lists with a misspelt nil such as the bare rdf namespace.
  std::optional<std::vector<std::uint32_t>> list(std::uint32_t head) const {
    // An IRI other than rdf:nil is no list at all; rdf:nil gives an empty list, which some callers
    // then refuse.
    if (is_iri(head) && head != id(V::rdf_nil)) return std::nullopt;
    std::vector<std::uint32_t> items;
    // Bounds the walk by the triple count. A list cannot have more cells than there are triples,
    // since each cell needs its own rdf:first triple, so a cycle of rdf:rest links ends here
    // instead of looping forever.
    std::size_t guard = 0;
    while (!is_iri(head)) {
      // A literal or kNoTerm in the rest position ends the walk with no list.
      if (!is_blank(head) || ++guard > triples.size()) return std::nullopt;
      std::uint32_t first = object_of(head, V::rdf_first);
      std::uint32_t rest = object_of(head, V::rdf_rest);
      // A cell lacking either rdf:first or rdf:rest makes the whole list unreadable.
      if (first == kNoTerm || rest == kNoTerm) return std::nullopt;
      items.push_back(first);
      head = rest;
    }
    return items;
  }

  // ---- which triples are used -------------------------------------------------------------------------------

  void note(std::uint32_t node) const { visited.push_back(node); }
  // A node and every blank node below it, as when a structure is taken whole from a copy or a memo.
  void note_structure(std::uint32_t node) const {
    // Iterative depth-first walk with an explicit stack and a seen set: cycles of blank nodes end,
    // and IRIs and literals are neither recorded nor descended into.
    std::vector<std::uint32_t> stack{node};
    boost::unordered_flat_set<std::uint32_t> seen;
    while (!stack.empty()) {
      std::uint32_t n = stack.back();
      stack.pop_back();
      // The seen set stops the walk from recording a node twice or looping on a cycle.
      if (!is_blank(n) || !seen.insert(n).second) continue;
      visited.push_back(n);
      for (const auto& e : edges_of(n)) stack.push_back(e.object);
    }
  }
  // Marks every triple whose subject is `node`, found through the frozen index in one span.
  void use_node(std::uint32_t node) {
    for (auto position : graph.triple_positions_of(node)) used[position] = 1;
  }
  // Called only through emit, that is only when a component is produced, so triples read for a
  // failed attempt stay unused.
  void commit() {
    if (current != SIZE_MAX) used[current] = 1;
    for (auto n : visited) use_node(n);
    visited.clear();
  }

  // ---- terms to model values ----------------------------------------------------------------------------------

  const Iri& iri(std::uint32_t t) {
    // The cache's intern is called at most once per term; later calls return the stored Iri.
    auto& slot = iris[t];
    if (!slot) slot = cache.intern(text_of(t));
    return *slot;
  }

  // A language tag takes precedence over any datatype. A literal without a datatype and one typed
  // xsd:string both come out with neither, so "abc"^^xsd:string and "abc" map to the same Literal.
  Literal literal(std::uint32_t t) {
    const GraphTerm& r = graph.term(t);
    Literal lit;
    lit.text = std::string(r.value);
    if (!r.language.empty()) {
      lit.lang = std::string(r.language);
    } else if (r.datatype != kNoTerm && r.datatype != id(V::xsd_string)) {
      lit.datatype = Datatype{iri(r.datatype)};
    }
    return lit;
  }

  // The label is prefixed with "_:", so the same blank node gives the same anonymous individual in
  // every component that mentions it.
  AnonymousIndividual anonymous(std::uint32_t t) {
    std::string id = "_:";
    id.append(text_of(t));
    return AnonymousIndividual{std::move(id)};
  }

  // A literal or kNoTerm is no individual.
  std::optional<Individual> individual(std::uint32_t t) {
    if (is_iri(t)) return Individual{NamedIndividual{iri(t)}};
    if (is_blank(t)) return Individual{anonymous(t)};
    return std::nullopt;
  }

  // Unlike individual(), this also accepts a literal.
  std::optional<AnnotationValue> annotation_value(std::uint32_t t) {
    if (is_iri(t)) return AnnotationValue{iri(t)};
    if (is_literal(t)) return AnnotationValue{literal(t)};
    if (is_blank(t)) return AnnotationValue{anonymous(t)};
    return std::nullopt;
  }

  // A blank node counts only with an owl:inverseOf whose object is an IRI; an inverse of an
  // inverse expression yields nothing.
  std::optional<ObjectPropertyExpression> object_property_expression(std::uint32_t t) {
    if (is_iri(t)) return ObjectPropertyExpression{ObjectProperty{iri(t)}};
    if (is_blank(t)) {
      std::uint32_t inv = object_of(t, V::owl_inverseOf);
      if (is_iri(inv)) return ObjectPropertyExpression{ObjectInverseOf{ObjectProperty{iri(inv)}}};
    }
    return std::nullopt;
  }

  // Only an IRI can be a data property; any blank node fails.
  std::optional<DataProperty> data_property(std::uint32_t t) {
    if (is_iri(t)) return DataProperty{iri(t)};
    return std::nullopt;
  }

  // When several flags are set, object wins over data and data over annotation; callers that need
  // the both-ways case test typed_both_ways. A blank node with any owl:inverseOf reads as Object.
  PropertyKind property_kind(std::uint32_t p) const {
    if (is_blank(p)) return object_of(p, V::owl_inverseOf) != kNoTerm ? PropertyKind::Object : PropertyKind::Unknown;
    if (!is_iri(p)) return PropertyKind::Unknown;
    if (flags[p] & kObject) return PropertyKind::Object;
    if (flags[p] & kData) return PropertyKind::Data;
    if (flags[p] & kAnnotation) return PropertyKind::Annotation;
    return PropertyKind::Unknown;
  }

  // Whether a term is known to stand for a class expression: a blank node, the top or bottom class, or an IRI typed
  // as a class or used where only a class may stand.
  bool known_class(std::uint32_t t) const {
    // Used to decide whether an owl:equivalentClass triple between two IRIs is about classes at
    // all.
    return is_blank(t) || has_flag(t, kClass | kClassPosition) || t == id(V::owl_Thing) || t == id(V::owl_Nothing);
  }

  // A literal or kNoTerm is never a class range; any IRI or blank node that is not a data range
  // is.
  bool is_class_range(std::uint32_t range) const { return (is_blank(range) || is_iri(range)) && !is_data_range(range); }
  // Scans the property's own triples for an rdfs:range whose object qualifies.
  bool has_class_range(std::uint32_t p) const {
    for (const auto& e : edges_of(p))
      if (e.predicate == id(V::rdfs_range) && is_class_range(e.object)) return true;
    return false;
  }

  // Both kObject and kData set, as by typing triples of both kinds.
  bool typed_both_ways(std::uint32_t p) const { return has_flag(p, kObject) && has_flag(p, kData); }

  // Any IRI outside the reserved namespaces may annotate; a reserved one only if it is flagged
  // kAnnotation, as rdfs:label is or as the document typed it. A literal or blank predicate never
  // does.
  bool annotation_predicate(std::uint32_t p) const {
    return is_iri(p) && (!(flags[p] & kReserved) || (flags[p] & kAnnotation));
  }

  // The whole lexical form must parse as an unsigned decimal that fits 32 bits; the datatype is
  // not checked. "3" gives 3, while "3.0", "+3", "-1", " 3" and "4294967296" give nothing.
  std::optional<std::uint32_t> cardinality(std::uint32_t t) const {
    if (!is_literal(t)) return std::nullopt;
    std::string_view s = text_of(t);
    std::uint32_t n = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return n;
  }

  // ---- data ranges ----------------------------------------------------------------------------------------------

  bool is_data_range(std::uint32_t t, int d = 0) const {
    // Past 64 levels of nested first operands the answer is false.
    if (d > 64) return false;
    // An IRI is a data range only if typed rdfs:Datatype or built in (the xsd namespace or the
    // listed rdf, rdfs and owl datatypes).
    if (is_iri(t)) return (flags[t] & (kDatatype | kBuiltinDatatype)) != 0;
    if (!is_blank(t)) return false;
    // Explicit datatype typing and datatype-only predicates decide first, and only then does class
    // typing say no; a node typed both rdfs:Datatype and owl:Class is a data range.
    if (has_triple(t, V::rdf_type, id(V::rdfs_Datatype)) || has_triple(t, V::rdf_type, id(V::owl_DataRange)))
      return true;
    if (object_of(t, V::owl_datatypeComplementOf) != kNoTerm || object_of(t, V::owl_onDatatype) != kNoTerm) return true;
    if (has_triple(t, V::rdf_type, id(V::owl_Class)) || has_triple(t, V::rdf_type, id(V::owl_Restriction)))
      return false;
    // An enumeration is a data range when its first member is a literal; an empty or unreadable
    // list is not.
    if (std::uint32_t l = object_of(t, V::owl_oneOf); l != kNoTerm) {
      auto items = list(l);
      return items && !items->empty() && is_literal(items->front());
    }
    // Only the first of these two predicates present is looked at, and its list is judged by its
    // first operand alone, recursively.
    for (V op : {V::owl_intersectionOf, V::owl_unionOf}) {
      if (std::uint32_t l = object_of(t, op); l != kNoTerm) {
        auto items = list(l);
        return items && !items->empty() && is_data_range(items->front(), d + 1);
      }
    }
    return false;
  }

  // Raises the depth for its scope and lowers it on every return path, including the early returns
  // of nothing.
  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& x) : d(x) { ++d; }
    ~DepthGuard() { --d; }
  };

  // All or nothing: one unreadable member makes the whole list unreadable.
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

  // The depth check comes before the guard, so the limit applies to the depth at entry. The
  // predicates are tried in a fixed order, and a node with both owl:intersectionOf and owl:unionOf
  // is read as an intersection.
  std::optional<DataRange> data_range(std::uint32_t t) {
    if (is_iri(t)) return DataRange{Datatype{iri(t)}};
    if (!is_blank(t)) return std::nullopt;
    if (depth > kMaxDepth) {
      too_deep = true;
      return std::nullopt;
    }
    DepthGuard g(depth);
    if (std::uint32_t l = object_of(t, V::owl_intersectionOf); l != kNoTerm) {
      auto ops = data_ranges(l);
      if (!ops) return std::nullopt;
      // One operand has no OWL 2 form as an intersection, so the operand stands alone.
      if (ops->size() == 1) return std::move(ops->front());
      return DataRange{DataIntersectionOf{std::move(*ops)}};
    }
    if (std::uint32_t l = object_of(t, V::owl_unionOf); l != kNoTerm) {
      auto ops = data_ranges(l);
      if (!ops) return std::nullopt;
      if (ops->size() == 1) return std::move(ops->front());
      return DataRange{DataUnionOf{std::move(*ops)}};
    }
    if (std::uint32_t c = object_of(t, V::owl_datatypeComplementOf); c != kNoTerm) {
      auto r = data_range(c);
      if (!r) return std::nullopt;
      return DataRange{DataComplementOf{std::move(*r)}};
    }
    if (std::uint32_t l = object_of(t, V::owl_oneOf); l != kNoTerm) {
      auto items = list(l);
      if (!items) return std::nullopt;
      DataOneOf one_of;
      for (auto i : *items) {
        if (!is_literal(i)) return std::nullopt;
        one_of.literals.push_back(literal(i));
      }
      return DataRange{std::move(one_of)};
    }
    // The base must be an IRI and owl:withRestrictions must be present, even if its list is empty.
    if (std::uint32_t base = object_of(t, V::owl_onDatatype); is_iri(base)) {
      std::uint32_t l = object_of(t, V::owl_withRestrictions);
      auto items = l == kNoTerm ? std::nullopt : list(l);
      if (!items) return std::nullopt;
      DatatypeRestriction r{Datatype{iri(base)}, {}};
      for (auto f : *items) {
        // Recorded before the check so that, when a component comes out, the facet node's triple
        // counts as used.
        note(f);
        auto facets = edges_of(f);
        // Each facet node must hold exactly one triple, facet IRI to literal, such as one node
        // with xsd:minInclusive 5; a second triple on it makes the whole restriction unreadable.
        if (facets.size() != 1 || !is_iri(facets[0].predicate) || !is_literal(facets[0].object)) return std::nullopt;
        r.restrictions.push_back(FacetRestriction{iri(facets[0].predicate), literal(facets[0].object)});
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

  // Literals in the list make it unreadable.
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
    // Any IRI is read as a class here, whatever its typing; a literal or kNoTerm is not.
    if (is_iri(t)) return ClassExpression{Class{iri(t)}};
    if (!is_blank(t)) return std::nullopt;
    // A memo hit skips the object_of calls that would have recorded the node's blank parts, so
    // note_structure records them instead and their triples still count as used.
    const bool shared = flags[t] & kShared;
    if (shared)
      if (auto it = class_expression_memo.find(t); it != class_expression_memo.end()) {
        note_structure(t);
        return it->second;
      }
    // too_deep is set only by depth, not by a cycle; both then yield nothing.
    if (depth > kMaxDepth) too_deep = true;
    if (depth > kMaxDepth || (flags[t] & kInProgress)) return std::nullopt;
    std::optional<ClassExpression> result;
    // Set before the build and cleared after it, so a cycle back to this node fails at its inner
    // visit while the outer build goes on.
    flags[t] |= kInProgress;
    {
      DepthGuard g(depth);
      result = build_class_expression(t);
    }
    flags[t] &= ~kInProgress;
    // Only shared nodes are stored; a node met once as an object is built once anyway.
    if (shared) class_expression_memo.emplace(t, result);
    return result;
  }

  // Whether a restriction on `p` with filler `filler` is about data values.
  // A property typed both ways is read by its filler.
  bool data_restriction(std::uint32_t p, std::uint32_t filler) const {
    // Typed as data: a data restriction. Typed only as object: an object restriction. Typed both
    // ways, as annotation or not at all: decided by whether the filler is a data range.
    PropertyKind k = property_kind(p);
    if (k == PropertyKind::Data) return true;
    if (k == PropertyKind::Object && !typed_both_ways(p)) return false;
    return is_data_range(filler);
  }

  // Data fillers need an IRI property; object fillers accept an inverse property expression.
  template <class ObjT, class DataT>
  std::optional<ClassExpression> quantified(std::uint32_t p, std::uint32_t filler) {
    if (data_restriction(p, filler)) {
      auto prop = data_property(p);
      auto range = data_range(filler);
      if (!prop || !range) return std::nullopt;
      return ClassExpression{DataT{{*prop}, std::move(*range)}};
    }
    auto prop = object_property_expression(p);
    auto cls = class_expression(filler);
    if (!prop || !cls) return std::nullopt;
    return ClassExpression{ObjT{std::move(*prop), std::move(*cls)}};
  }

  // A data restriction when owl:onDataRange is present, or when neither onClass nor onDataRange is
  // and the property is typed data. With p typed owl:DatatypeProperty, a node with onProperty p
  // and minCardinality 2 becomes a data minimum of 2 on p with no range. All other cases are
  // object restrictions.
  template <class ObjT, class DataT>
  std::optional<ClassExpression> counted(std::uint32_t p, std::uint32_t n_term, std::uint32_t on_class,
                                         std::uint32_t on_range) {
    // An unreadable count makes the restriction unreadable before the property is looked at.
    auto n = cardinality(n_term);
    if (!n) return std::nullopt;
    if (on_range != kNoTerm || (on_class == kNoTerm && property_kind(p) == PropertyKind::Data)) {
      auto prop = data_property(p);
      if (!prop) return std::nullopt;
      std::optional<DataRange> range;
      if (on_range != kNoTerm) {
        range = data_range(on_range);
        if (!range) return std::nullopt;
      }
      return ClassExpression{DataT{*n, *prop, std::move(range)}};
    }
    auto prop = object_property_expression(p);
    if (!prop) return std::nullopt;
    std::optional<Box<ClassExpression>> filler;
    if (on_class != kNoTerm) {
      auto c = class_expression(on_class);
      if (!c) return std::nullopt;
      filler = Box<ClassExpression>(std::move(*c));
    }
    return ClassExpression{ObjT{*n, std::move(*prop), std::move(filler)}};
  }

  // The Boolean expressions and enumerations, given the predicate and object of their triple. An intersection or
  // union of one operand, which OWL 2 has no form for, is that operand.
  std::optional<ClassExpression> boolean_expression(V p, std::uint32_t o) {
    // Intersection and union operands are sorted and duplicates removed, so list order does not
    // matter and an intersection of A and A becomes A alone. An empty operand list or an empty
    // enumeration yields nothing.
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

  // The Boolean predicates are tried first, in list order, and the first present decides the node.
  // Restrictions come next: without owl:onProperty the node can only be an n-ary data restriction
  // over owl:onProperties.
  std::optional<ClassExpression> build_class_expression(std::uint32_t t) {
    for (V p : {V::owl_intersectionOf, V::owl_unionOf, V::owl_complementOf, V::owl_oneOf})
      if (std::uint32_t o = object_of(t, p); o != kNoTerm) return boolean_expression(p, o);
    std::uint32_t p = object_of(t, V::owl_onProperty);
    if (p == kNoTerm) {
      std::uint32_t props = object_of(t, V::owl_onProperties);
      auto items = props == kNoTerm ? std::nullopt : list(props);
      if (!items) return std::nullopt;
      std::vector<DataProperty> dps;
      for (auto i : *items) {
        auto d = data_property(i);
        if (!d) return std::nullopt;
        dps.push_back(*d);
      }
      // someValuesFrom is tried before allValuesFrom; a node with neither gives nothing.
      for (V q : {V::owl_someValuesFrom, V::owl_allValuesFrom}) {
        std::uint32_t f = object_of(t, q);
        if (f == kNoTerm) continue;
        auto range = data_range(f);
        if (!range) return std::nullopt;
        if (q == V::owl_someValuesFrom) return ClassExpression{DataSomeValuesFrom{std::move(dps), std::move(*range)}};
        return ClassExpression{DataAllValuesFrom{std::move(dps), std::move(*range)}};
      }
      return std::nullopt;
    }
    // Fixed order: someValuesFrom, allValuesFrom, hasValue, hasSelf, then the cardinalities. The
    // first predicate present decides, even if its reading fails.
    if (std::uint32_t f = object_of(t, V::owl_someValuesFrom); f != kNoTerm)
      return quantified<ObjectSomeValuesFrom, DataSomeValuesFrom>(p, f);
    if (std::uint32_t f = object_of(t, V::owl_allValuesFrom); f != kNoTerm)
      return quantified<ObjectAllValuesFrom, DataAllValuesFrom>(p, f);
    if (std::uint32_t v = object_of(t, V::owl_hasValue); v != kNoTerm) {
      // A literal value makes a data restriction; any other value an object restriction, with an
      // individual that may be anonymous.
      if (is_literal(v)) {
        auto prop = data_property(p);
        if (!prop) return std::nullopt;
        return ClassExpression{DataHasValue{*prop, literal(v)}};
      }
      auto prop = object_property_expression(p);
      auto ind = individual(v);
      if (!prop || !ind) return std::nullopt;
      return ClassExpression{ObjectHasValue{std::move(*prop), std::move(*ind)}};
    }
    // Only the presence of owl:hasSelf matters; its value is not read.
    if (object_of(t, V::owl_hasSelf) != kNoTerm) {
      auto prop = object_property_expression(p);
      if (!prop) return std::nullopt;
      return ClassExpression{ObjectHasSelf{std::move(*prop)}};
    }
    // Read once, before the loop, and passed to each cardinality case, so a plain cardinality
    // beside owl:onClass is still read as qualified.
    std::uint32_t on_class = object_of(t, V::owl_onClass);
    std::uint32_t on_range = object_of(t, V::owl_onDataRange);
    struct Card {
      V qualified, plain;
      int which;
    };
    // For each of min, max and exact, the qualified predicate is tried before the plain one; the
    // first found decides, and `which` picks the template for counted.
    for (Card c : {Card{V::owl_minQualifiedCardinality, V::owl_minCardinality, 0},
                   Card{V::owl_maxQualifiedCardinality, V::owl_maxCardinality, 1},
                   Card{V::owl_qualifiedCardinality, V::owl_cardinality, 2}}) {
      std::uint32_t n = object_of(t, c.qualified);
      std::uint32_t oc = on_class, orange = on_range;
      if (n == kNoTerm) {
        n = object_of(t, c.plain);
        if (n == kNoTerm) continue;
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
    auto ea = edges_of(a), eb = edges_of(b);
    if (ea.size() != eb.size()) return false;
    for (const auto& x : ea) {
      bool found = false;
      for (const auto& y : eb)
        if (x.predicate == y.predicate && same_structure(x.object, y.object, d + 1)) {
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
    // No reifications in the graph at all: both tables are empty, so no lookup is needed.
    if (reifiers.empty()) return out;
    if (auto it = reifiers.find(TripleKey{s, p, o}); it != reifiers.end()) out = it->second;
    if (out.empty() && (is_blank(s) || is_blank(o))) {
      auto it = loose_reifiers.find(TripleKey{is_blank(s) ? kNoTerm : s, p, is_blank(o) ? kNoTerm : o});
      if (it != loose_reifiers.end())
        for (auto r : it->second) {
          std::uint32_t rs = object_of(r, V::owl_annotatedSource), ro = object_of(r, V::owl_annotatedTarget);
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
    for (const auto& e : edges_of(node)) {
      if (!annotation_predicate(e.predicate) || property_kind(e.predicate) == PropertyKind::Object ||
          property_kind(e.predicate) == PropertyKind::Data)
        continue;
      auto v = annotation_value(e.object);
      if (!v) continue;
      out.push_back(
          Annotation{AnnotationProperty{iri(e.predicate)}, std::move(*v), reified(node, e.predicate, e.object)});
    }
    return out;
  }

  // commit runs first, so the current triple and every triple of the nodes visited for it are
  // marked before the component goes in.
  void emit(Component c, std::vector<Annotation> annotations = {}) {
    commit();
    insert_component(out, AnnotatedComponent{std::move(c), std::move(annotations)});
  }
  // The axiom of a main triple: once per reification, each with that reification's annotations, or once bare.
  void emit_for(const GraphTriple& t, Component c, const Component* reversed = nullptr) {
    auto rs = reifiers_of(t.subject, t.predicate, t.object);
    if (rs.empty()) {
      emit_once(std::move(c), {}, reversed);
      return;
    }
    DepthGuard g(depth);
    for (std::size_t i = 0; i < rs.size(); ++i)
      emit_once(i + 1 == rs.size() ? std::move(c) : c, annotations_of(rs[i]), reversed);
  }
  // When a mirror is given and the mirrored component with the same annotations is already in
  // `out`, this triple is marked used and no second copy is added. The annotations were moved into
  // the mirror for that lookup, so they are moved back before emitting.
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
  void emit_symmetric(const GraphTriple& t, Component c, Component reversed) {
    // Only equivalence and sameness with itself are dropped; a thing disjoint from or different
    // from itself still gives its axiom.
    if (t.subject == t.object &&
        (std::holds_alternative<EquivalentClasses>(c) || std::holds_alternative<SameIndividual>(c) ||
         std::holds_alternative<EquivalentObjectProperties>(c) || std::holds_alternative<EquivalentDataProperties>(c)))
      return;
    emit_for(t, std::move(c), &reversed);
  }

  // ---- mapping --------------------------------------------------------------------------------------------------

  void type_terms(const std::array<std::uint32_t, 4>& top_properties) {
    // Flags are set in order: namespaces first, then the listed built-in datatypes and annotation
    // properties, the top properties, one pass over all triples, then range-inferred object
    // properties, which need the first pass's datatype flags. The ontology node and the
    // reification tables come last.
    const std::size_t n = graph.term_count();
    flags.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const GraphTerm& r = graph.term(static_cast<std::uint32_t>(i));
      if (r.kind != rdf::TermKind::Iri) continue;
      // Namespace membership is the only source of kReserved and kBuiltinDatatype; typing triples
      // never set them.
      if (is_reserved_iri(r.value) || r.value.starts_with(swrl_ns)) flags[i] |= kReserved;
      if (r.value.starts_with(xsd_ns)) flags[i] |= kBuiltinDatatype;
    }
    for (V v : {V::rdfs_Literal, V::rdf_PlainLiteral, V::rdf_XMLLiteral, V::rdf_langString, V::owl_real,
                V::owl_rational})
      flags[id(v)] |= kBuiltinDatatype;
    for (V v : {V::rdfs_label, V::rdfs_comment, V::rdfs_seeAlso, V::rdfs_isDefinedBy, V::owl_deprecated,
                V::owl_versionInfo, V::owl_priorVersion, V::owl_backwardCompatibleWith, V::owl_incompatibleWith})
      flags[id(v)] |= kAnnotation;
    // The first two entries are object properties and the last two data properties, matching the
    // order finish builds the array in; kNoTerm means the document never used that IRI.
    for (std::size_t i = 0; i < top_properties.size(); ++i)
      if (top_properties[i] != kNoTerm) flags[top_properties[i]] |= i < 2 ? kObject : kData;

    std::uint32_t preferred = kNoTerm;
    for (const auto& t : triples) {
      // A blank node that is the object of two triples ends with kSeenAsObject and kShared set; a
      // third occurrence adds nothing new.
      if (is_blank(t.object)) flags[t.object] |= (flags[t.object] & kSeenAsObject) ? kShared : kSeenAsObject;
      if (is_blank(t.subject) && is_structural_predicate(t.predicate)) flags[t.subject] |= kStructural;
      // Both sides of owl:inverseOf are object properties; a blank subject is left alone here.
      if (t.predicate == id(V::owl_inverseOf)) {
        if (is_iri(t.subject)) flags[t.subject] |= kObject;
        if (is_iri(t.object)) flags[t.object] |= kObject;
      }
      if (t.predicate == id(V::rdfs_subClassOf) || t.predicate == id(V::owl_disjointWith)) {
        if (is_iri(t.subject)) flags[t.subject] |= kClassPosition;
        if (is_iri(t.object)) flags[t.object] |= kClassPosition;
      }
      if (t.predicate != id(V::rdf_type)) continue;
      // Any non-reserved IRI in the object of rdf:type gets kClassPosition, which known_class
      // reads.
      if (is_iri(t.object) && !(flags[t.object] & kReserved)) flags[t.object] |= kClassPosition;
      if (is_blank(t.subject) && is_structural_type(t.object)) flags[t.subject] |= kStructural;
      switch (static_cast<V>(t.object)) {
        // rdfs:Class types a class as owl:Class does.
        case V::owl_Class: case V::rdfs_Class: flags[t.subject] |= kClass; break;
        case V::owl_ObjectProperty: case V::owl_InverseFunctionalProperty: case V::owl_ReflexiveProperty:
        case V::owl_IrreflexiveProperty: case V::owl_SymmetricProperty: case V::owl_AsymmetricProperty:
        case V::owl_TransitiveProperty:
          flags[t.subject] |= kObject;
          break;
        case V::owl_DatatypeProperty: flags[t.subject] |= kData; break;
        case V::owl_AnnotationProperty: flags[t.subject] |= kAnnotation; break;
        case V::rdfs_Datatype: flags[t.subject] |= kDatatype; break;
        case V::swrl_Variable: flags[t.subject] |= kVariable; break;
        case V::owl_Ontology:
          // The first subject typed owl:Ontology, in triple order; it may be replaced below.
          if (ontology == kNoTerm) ontology = t.subject;
          break;
        default: break;
      }
    }
    // An untyped property whose range is a class (not a data range) is an object property, in its assertions too.
    for (const auto& t : triples)
      if (t.predicate == id(V::rdfs_range) && is_iri(t.subject) &&
          !(flags[t.subject] & (kObject | kData | kAnnotation | kReserved)) && is_class_range(t.object))
        flags[t.subject] |= kObject;
    // A document that types no ontology node but imports names its ontology by the subject of owl:imports.
    if (ontology == kNoTerm)
      for (const auto& t : triples)
        if (t.predicate == id(V::owl_imports) && is_iri(t.object)) {
          // Only when no subject is typed owl:Ontology.
          ontology = t.subject;
          break;
        }
    // Prefer an ontology node that is not itself imported.
    if (ontology != kNoTerm) {
      // The first candidate that no owl:imports triple names wins. When the ontology came from an
      // imports triple there are no candidates, `preferred` stays kNoTerm and the ontology is
      // kept.
      std::vector<std::uint32_t> candidates;
      for (const auto& t : triples)
        if (t.predicate == id(V::rdf_type) && t.object == id(V::owl_Ontology)) candidates.push_back(t.subject);
      boost::unordered_flat_set<std::uint32_t> imported;
      for (const auto& t : triples)
        if (t.predicate == id(V::owl_imports)) imported.insert(t.object);
      for (auto c : candidates)
        if (!imported.contains(c)) {
          preferred = c;
          break;
        }
      if (preferred != kNoTerm) ontology = preferred;
    }
    // Reifications are blank subjects of owl:annotatedSource with both owl:annotatedProperty and
    // owl:annotatedTarget. A node is entered in the loose table as well when its source or target
    // is blank, so copies that differ from the axiom's own blank nodes can still be found.
    for (const auto& t : triples) {
      if (t.predicate != id(V::owl_annotatedSource) || !is_blank(t.subject)) continue;
      std::uint32_t p = object_of(t.subject, V::owl_annotatedProperty);
      std::uint32_t o = object_of(t.subject, V::owl_annotatedTarget);
      if (p == kNoTerm || o == kNoTerm) continue;
      reifiers[TripleKey{t.object, p, o}].push_back(t.subject);
      if (is_blank(t.object) || is_blank(o))
        loose_reifiers[TripleKey{is_blank(t.object) ? kNoTerm : t.object, p, is_blank(o) ? kNoTerm : o}].push_back(
            t.subject);
    }
  }

  // The typing of a variable is used when a rule that was read uses the variable (as an atom's argument, directly
  // or in a built-in's list).
  void use_variable_typing() {
    // Runs after the main pass because it reads `used`: only the arguments of atoms and list
    // members that some component actually consumed are collected.
    boost::unordered_flat_set<std::uint32_t> arguments;
    for (std::size_t i = 0; i < triples.size(); ++i) {
      const GraphTriple& t = triples[i];
      if (used[i] && (t.predicate == id(V::swrl_argument1) || t.predicate == id(V::swrl_argument2) ||
                      t.predicate == id(V::rdf_first)))
        arguments.insert(t.object);
    }
    // The swrl:Variable typing triple of a collected argument is then marked used; a variable that
    // no read rule uses keeps its typing triple unused.
    for (std::size_t i = 0; i < triples.size(); ++i) {
      const GraphTriple& t = triples[i];
      if (t.predicate == id(V::rdf_type) && t.object == id(V::swrl_Variable) && arguments.contains(t.subject))
        used[i] = 1;
    }
  }

  // A triple that gave nothing and gives a literal to a thing of its own, such as "x owl:sameAs 3", is kept as an
  // annotation assertion rather than dropped, so that a save keeps it.
  void keep_leftover_literal_triples() {
    // Runs after the pass, so `used` tells which triples still gave nothing. The ontology's
    // triples and rdf:type triples are left alone here, and a structural blank subject is skipped
    // below.
    for (std::size_t i = 0; i < triples.size(); ++i) {
      const GraphTriple& t = triples[i];
      if (used[i] || !is_iri(t.predicate) || !is_literal(t.object) || t.subject == ontology ||
          t.predicate == id(V::rdf_type))
        continue;
      AnnotationSubject subject;
      if (is_iri(t.subject)) subject = iri(t.subject);
      else if (is_blank(t.subject) && !(flags[t.subject] & kStructural)) subject = anonymous(t.subject);
      else continue;
      // A fresh current triple and an empty `visited`, so emit marks exactly this triple and
      // nothing more.
      current = i;
      visited.clear();
      emit(AnnotationAssertion{std::move(subject), AnnotationProperty{iri(t.predicate)},
                               AnnotationValue{literal(t.object)}});
    }
  }

  // The ontology ID is always there, empty for a graph without an owl:Ontology node, as for "Ontology()".
  void map_header() {
    // The ontology ID is emitted with no current triple, so the header's triples are marked by
    // hand through their positions, which line up with their edges because both come from one
    // subject's range of the index.
    OntologyID oid;
    if (ontology == kNoTerm) {
      emit(oid);
      return;
    }
    if (is_iri(ontology)) oid.iri = iri(ontology);
    if (std::uint32_t v = object_of(ontology, V::owl_versionIRI); is_iri(v)) oid.version_iri = iri(v);
    emit(oid);
    const auto edges = edges_of(ontology);
    const auto positions = graph.triple_positions_of(ontology);
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const GraphEdge& e = edges[k];
      // A reference into `used`, so setting it marks the triple at this edge's position.
      std::uint8_t& mark = used[positions[k]];
      if ((e.predicate == id(V::rdf_type) && e.object == id(V::owl_Ontology)) ||
          (e.predicate == id(V::owl_versionIRI) && is_iri(e.object))) {
        mark = 1;
        continue;
      }
      // An owl:imports whose object is not an IRI is skipped and stays unused.
      if (e.predicate == id(V::owl_imports)) {
        if (is_iri(e.object)) {
          emit(Import{iri(e.object)});
          mark = 1;
        }
        continue;
      }
      // The same filter as annotations_of, so only annotation properties give ontology
      // annotations.
      if (!annotation_predicate(e.predicate) || property_kind(e.predicate) == PropertyKind::Object ||
          property_kind(e.predicate) == PropertyKind::Data)
        continue;
      auto v = annotation_value(e.object);
      if (!v) continue;
      emit(OntologyAnnotation{
          Annotation{AnnotationProperty{iri(e.predicate)}, std::move(*v), reified(ontology, e.predicate, e.object)}});
      mark = 1;
    }
  }

  // Every explicitly typed IRI is declared, built-in vocabulary included (rdfs:label typed owl:AnnotationProperty,
  // xsd:date typed rdfs:Datatype); nothing is declared that the graph does not type.
  void map_declaration(const GraphTriple& t) {
    // Only IRI subjects are declared; a blank node typed owl:Class is an expression, not an
    // entity.
    if (!is_iri(t.subject)) return;
    switch (static_cast<V>(t.object)) {
      case V::owl_Class: emit_for(t, DeclareClass{Class{iri(t.subject)}}); break;
      case V::owl_ObjectProperty: emit_for(t, DeclareObjectProperty{ObjectProperty{iri(t.subject)}}); break;
      case V::owl_DatatypeProperty: emit_for(t, DeclareDataProperty{DataProperty{iri(t.subject)}}); break;
      case V::owl_AnnotationProperty: emit_for(t, DeclareAnnotationProperty{AnnotationProperty{iri(t.subject)}}); break;
      case V::owl_NamedIndividual: emit_for(t, DeclareNamedIndividual{NamedIndividual{iri(t.subject)}}); break;
      case V::rdfs_Datatype: emit_for(t, DeclareDatatype{Datatype{iri(t.subject)}}); break;
      // The OWL 1 vocabulary that still says what an entity is: an RDFS class is a class; a transitive, symmetric
      // or inverse-functional property can only be an object property.
      case V::rdfs_Class:
        // Skipped when the same IRI is also typed owl:Class, which already gives its declaration.
        if (!has_triple(t.subject, V::rdf_type, id(V::owl_Class)))
          emit_for(t, DeclareClass{Class{iri(t.subject)}});
        break;
      case V::owl_TransitiveProperty:
      case V::owl_SymmetricProperty:
      case V::owl_InverseFunctionalProperty:
        // These declarations go through emit, not emit_for, so reifications of the typing triple
        // add no annotations to them.
        if (!(flags[t.subject] & kReserved) && !has_triple(t.subject, V::rdf_type, id(V::owl_ObjectProperty)))
          emit(DeclareObjectProperty{ObjectProperty{iri(t.subject)}});
        break;
      default: break;
    }
  }

  // Only an object property has these characteristics; an untyped functional property is neither kind.
  template <class T>
  void characteristic(const GraphTriple& t) {
    // The property must read as Object; an untyped property with one of these types gives nothing.
    if (property_kind(t.subject) != PropertyKind::Object) return;
    if (auto p = object_property_expression(t.subject)) emit_for(t, T{std::move(*p)});
  }

  // All or nothing: one member that is no object property expression drops the group.
  std::optional<std::vector<ObjectPropertyExpression>> object_property_expressions(
      const std::vector<std::uint32_t>& items) {
    std::vector<ObjectPropertyExpression> out;
    for (auto i : items) {
      auto p = object_property_expression(i);
      if (!p) return std::nullopt;
      out.push_back(std::move(*p));
    }
    return out;
  }
  // All or nothing, as above; only IRI members can succeed.
  std::optional<std::vector<DataProperty>> data_properties(const std::vector<std::uint32_t>& items) {
    std::vector<DataProperty> out;
    for (auto i : items) {
      auto p = data_property(i);
      if (!p) return std::nullopt;
      out.push_back(*p);
    }
    return out;
  }

  // The first member with a known kind decides the group: with a untyped and b typed
  // owl:ObjectProperty, the group is read as object properties.
  PropertyKind kind_of_group(const std::vector<std::uint32_t>& items) const {
    for (auto i : items)
      if (auto k = property_kind(i); k != PropertyKind::Unknown) return k;
    return PropertyKind::Unknown;
  }

  // The node is recorded before anything else so that all its triples count as used when its axiom
  // comes out. Its own non-structural triples are the axiom's annotations, not reifications.
  void map_typed_node(const GraphTriple& t) {
    const std::uint32_t n = t.subject;
    note(n);
    switch (static_cast<V>(t.object)) {
      case V::owl_AllDisjointClasses: {
        std::uint32_t m = object_of(n, V::owl_members);
        if (auto ces = m == kNoTerm ? std::nullopt : class_expressions(m))
          emit(DisjointClasses{std::move(*ces)}, annotations_of(n));
        return;
      }
      case V::owl_AllDisjointProperties: {
        std::uint32_t m = object_of(n, V::owl_members);
        auto items = m == kNoTerm ? std::nullopt : list(m);
        if (!items) return;
        // A group that nothing types is read as data properties.
        if (PropertyKind k = kind_of_group(*items); k == PropertyKind::Data || k == PropertyKind::Unknown) {
          if (auto ps = data_properties(*items)) emit(DisjointDataProperties{std::move(*ps)}, annotations_of(n));
        } else if (auto ps = object_property_expressions(*items)) {
          emit(DisjointObjectProperties{std::move(*ps)}, annotations_of(n));
        }
        return;
      }
      case V::owl_AllDifferent: {
        std::uint32_t m = object_of(n, V::owl_members);
        // owl:distinctMembers is read only when owl:members is missing.
        if (m == kNoTerm) m = object_of(n, V::owl_distinctMembers);
        if (auto inds = m == kNoTerm ? std::nullopt : individuals(m))
          emit(DifferentIndividuals{std::move(*inds)}, annotations_of(n));
        return;
      }
      case V::owl_NegativePropertyAssertion: {
        auto from = individual(object_of(n, V::owl_sourceIndividual));
        std::uint32_t p = object_of(n, V::owl_assertionProperty);
        if (!from || p == kNoTerm) return;
        // A literal target value makes a negative data assertion; otherwise owl:targetIndividual
        // must give an individual for the object form.
        if (std::uint32_t v = object_of(n, V::owl_targetValue); is_literal(v)) {
          if (auto d = data_property(p))
            emit(NegativeDataPropertyAssertion{*d, std::move(*from), literal(v)}, annotations_of(n));
        } else if (auto to = individual(object_of(n, V::owl_targetIndividual))) {
          if (auto o = object_property_expression(p))
            emit(NegativeObjectPropertyAssertion{std::move(*o), std::move(*from), std::move(*to)}, annotations_of(n));
        }
        return;
      }
      case V::swrl_Imp: {
        // Both body and head must be present and readable; an empty list reads as an empty vector,
        // while a missing one gives nothing.
        auto body = atoms(object_of(n, V::swrl_body));
        auto head = atoms(object_of(n, V::swrl_head));
        if (body && head) emit(Rule{std::move(*body), std::move(*head)}, annotations_of(n));
        return;
      }
      default:
        return;
    }
  }

  // ---- SWRL -----------------------------------------------------------------------------------------------------

  std::optional<IArgument> individual_argument(std::uint32_t t) {
    // An IRI typed swrl:Variable is a variable; anything else must read as an individual.
    if (is_iri(t) && (flags[t] & kVariable)) return IArgument{Variable{iri(t)}};
    if (auto i = individual(t)) return IArgument{std::move(*i)};
    return std::nullopt;
  }
  // Only variables and literals; built-in atoms read every argument this way.
  std::optional<DArgument> data_argument(std::uint32_t t) {
    if (is_iri(t) && (flags[t] & kVariable)) return DArgument{Variable{iri(t)}};
    if (is_literal(t)) return DArgument{literal(t)};
    return std::nullopt;
  }

  // Both arguments are read up front. The atom types are tested in a fixed order, so a node typed
  // as two kinds of atom is read as the first of them.
  std::optional<Atom> atom(std::uint32_t a) {
    std::uint32_t a1 = object_of(a, V::swrl_argument1), a2 = object_of(a, V::swrl_argument2);
    if (has_triple(a, V::rdf_type, id(V::swrl_ClassAtom))) {
      auto c = class_expression(object_of(a, V::swrl_classPredicate));
      auto x = individual_argument(a1);
      if (!c || !x) return std::nullopt;
      return Atom{ClassAtom{std::move(*c), std::move(*x)}};
    }
    if (has_triple(a, V::rdf_type, id(V::swrl_DataRangeAtom))) {
      auto r = data_range(object_of(a, V::swrl_dataRange));
      auto x = data_argument(a1);
      if (!r || !x) return std::nullopt;
      return Atom{DataRangeAtom{std::move(*r), std::move(*x)}};
    }
    if (has_triple(a, V::rdf_type, id(V::swrl_IndividualPropertyAtom))) {
      auto p = object_property_expression(object_of(a, V::swrl_propertyPredicate));
      auto x = individual_argument(a1), y = individual_argument(a2);
      if (!p || !x || !y) return std::nullopt;
      return Atom{ObjectPropertyAtom{std::move(*p), std::move(*x), std::move(*y)}};
    }
    if (has_triple(a, V::rdf_type, id(V::swrl_DatavaluedPropertyAtom))) {
      auto p = data_property(object_of(a, V::swrl_propertyPredicate));
      auto x = individual_argument(a1);
      auto y = data_argument(a2);
      if (!p || !x || !y) return std::nullopt;
      return Atom{DataPropertyAtom{*p, std::move(*x), std::move(*y)}};
    }
    if (has_triple(a, V::rdf_type, id(V::swrl_BuiltinAtom))) {
      std::uint32_t b = object_of(a, V::swrl_builtin);
      std::uint32_t l = object_of(a, V::swrl_arguments);
      auto items = l == kNoTerm ? std::nullopt : list(l);
      if (!is_iri(b) || !items) return std::nullopt;
      BuiltInAtom out{iri(b), {}};
      for (auto i : *items) {
        auto x = data_argument(i);
        if (!x) return std::nullopt;
        out.args.push_back(std::move(*x));
      }
      return Atom{std::move(out)};
    }
    // Sameness and difference share one reading; `same` picks the component afterwards.
    bool same = has_triple(a, V::rdf_type, id(V::swrl_SameIndividualAtom));
    if (same || has_triple(a, V::rdf_type, id(V::swrl_DifferentIndividualsAtom))) {
      auto x = individual_argument(a1), y = individual_argument(a2);
      if (!x || !y) return std::nullopt;
      if (same) return Atom{SameIndividualAtom{std::move(*x), std::move(*y)}};
      return Atom{DifferentIndividualsAtom{std::move(*x), std::move(*y)}};
    }
    return std::nullopt;
  }

  // A missing body or head, passed as kNoTerm, yields nothing rather than an empty list.
  std::optional<std::vector<Atom>> atoms(std::uint32_t head) {
    if (head == kNoTerm) return std::nullopt;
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

  void map_type(const GraphTriple& t) {
    // Vocabulary types: the declaration is tried first and emitted on its own, then the
    // characteristic, so one typing triple may give both a declaration and an axiom.
    if (t.object < vocabulary_size) {
      map_declaration(t);
      switch (static_cast<V>(t.object)) {
        case V::owl_FunctionalProperty:
          // Functional applies to both kinds: data when typed data, otherwise through
          // characteristic, which needs an object typing; an untyped functional property gives no
          // axiom.
          if (property_kind(t.subject) == PropertyKind::Data) {
            if (auto d = data_property(t.subject)) emit_for(t, FunctionalDataProperty{*d});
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
        // The top and bottom classes fall through to a class assertion below.
        case V::owl_Thing: case V::owl_Nothing: break;  // class assertions below
        // Any other vocabulary type gives only an n-ary axiom node, never a class assertion.
        default:
          // The n-ary forms are read on a node of their own; some documents name that node.
          if (is_blank(t.subject) || t.object == id(V::owl_AllDifferent) || t.object == id(V::owl_AllDisjointClasses) ||
              t.object == id(V::owl_AllDisjointProperties))
            map_typed_node(t);
          return;
      }
    }
    // Built-in vocabulary types nothing, but for the top and bottom classes and a built-in IRI outside the
    // mapping's own terms that the document types as a class (rdf:Bag, say).
    if (is_iri(t.object) && (flags[t.object] & kReserved) && t.object != id(V::owl_Thing) &&
        t.object != id(V::owl_Nothing) && !(t.object >= vocabulary_size && (flags[t.object] & kClass)))
      return;
    // Literal classes, the ontology node and structural blank subjects never give class
    // assertions.
    if (is_literal(t.object) || t.subject == ontology || has_flag(t.subject, kStructural)) return;
    auto c = class_expression(t.object);
    auto x = individual(t.subject);
    if (c && x) emit_for(t, ClassAssertion{std::move(*c), std::move(*x)});
  }

  // A property that nothing types is an annotation property, as its assertions are annotation assertions.
  void map_sub_property(const GraphTriple& t) {
    // The subject's kind decides, then the object's. With both still unknown, two IRIs with a
    // non-reserved subject make an annotation sub-property; anything else, such as a blank side,
    // falls to the object reading.
    PropertyKind k = property_kind(t.subject);
    if (k == PropertyKind::Unknown) k = property_kind(t.object);
    if (k == PropertyKind::Unknown && is_iri(t.subject) && is_iri(t.object) && !(flags[t.subject] & kReserved))
      k = PropertyKind::Annotation;
    switch (k) {
      case PropertyKind::Data: {
        auto a = data_property(t.subject), b = data_property(t.object);
        if (a && b) emit_for(t, SubDataPropertyOf{*a, *b});
        return;
      }
      case PropertyKind::Annotation:
        if (is_iri(t.subject) && is_iri(t.object))
          emit_for(t, SubAnnotationPropertyOf{AnnotationProperty{iri(t.subject)}, AnnotationProperty{iri(t.object)}});
        return;
      default: {
        auto a = object_property_expression(t.subject), b = object_property_expression(t.object);
        if (a && b) emit_for(t, SubObjectPropertyOf{std::move(*a), std::move(*b)});
        return;
      }
    }
  }

  // An untyped built-in property is read as the untyped properties of the document are: an object property when
  // its range is a class, an annotation property otherwise.
  void map_domain(const GraphTriple& t) {
    // Reserved IRIs are promoted only by a class range; others still unknown become annotation
    // properties when the domain is an IRI, and object properties otherwise.
    PropertyKind k = property_kind(t.subject);
    if (k == PropertyKind::Unknown && is_iri(t.subject) && (flags[t.subject] & kReserved) && has_class_range(t.subject))
      k = PropertyKind::Object;
    if (k == PropertyKind::Unknown && is_iri(t.subject) && is_iri(t.object)) k = PropertyKind::Annotation;
    switch (k) {
      case PropertyKind::Annotation:
        if (is_iri(t.subject) && is_iri(t.object))
          emit_for(t, AnnotationPropertyDomain{AnnotationProperty{iri(t.subject)}, iri(t.object)});
        return;
      case PropertyKind::Data: {
        auto d = data_property(t.subject);
        auto c = class_expression(t.object);
        if (d && c) emit_for(t, DataPropertyDomain{*d, std::move(*c)});
        return;
      }
      default: {
        auto p = object_property_expression(t.subject);
        auto c = class_expression(t.object);
        if (p && c) emit_for(t, ObjectPropertyDomain{std::move(*p), std::move(*c)});
        return;
      }
    }
  }

  void map_range(const GraphTriple& t) {
    // An untyped or doubly typed property is decided by its range: an untyped p with range xsd:int
    // (a built-in datatype) gives a data range axiom. Untyped properties with class ranges were
    // already flagged object by type_terms. Annotation is chosen only for typed annotation
    // properties.
    PropertyKind k = property_kind(t.subject);
    if (k == PropertyKind::Unknown || typed_both_ways(t.subject))
      k = is_data_range(t.object) ? PropertyKind::Data : PropertyKind::Object;
    switch (k) {
      case PropertyKind::Annotation:
        if (is_iri(t.subject) && is_iri(t.object))
          emit_for(t, AnnotationPropertyRange{AnnotationProperty{iri(t.subject)}, iri(t.object)});
        return;
      case PropertyKind::Data: {
        auto d = data_property(t.subject);
        auto r = data_range(t.object);
        if (d && r) emit_for(t, DataPropertyRange{*d, std::move(*r)});
        return;
      }
      default: {
        auto p = object_property_expression(t.subject);
        auto c = class_expression(t.object);
        if (p && c) emit_for(t, ObjectPropertyRange{std::move(*p), std::move(*c)});
        return;
      }
    }
  }

  // Reserved predicates give assertions only when flagged as annotation, object or data, as the
  // top and bottom properties are.
  void map_assertion(const GraphTriple& t) {
    // Built-in predicates say nothing here, except the annotation properties and the top and bottom properties.
    if (!is_iri(t.predicate) ||
        ((flags[t.predicate] & kReserved) && !(flags[t.predicate] & (kAnnotation | kObject | kData))))
      return;
    if (is_blank(t.subject) && (flags[t.subject] & kStructural)) return;
    if (t.subject == ontology) return;  // ontology annotations come from the header
    // A property typed both ways asserts data values with literals and individuals otherwise.
    PropertyKind k = property_kind(t.predicate);
    // Any data typing with a literal object wins, even when object typing is present too.
    if ((flags[t.predicate] & kData) && is_literal(t.object)) k = PropertyKind::Data;
    // An object-kind predicate with a literal object, or a data-kind one with a non-literal
    // object, falls through both branches to an annotation assertion below.
    if (k == PropertyKind::Object && !is_literal(t.object)) {
      auto from = individual(t.subject), to = individual(t.object);
      if (from && to)
        emit_for(t, ObjectPropertyAssertion{ObjectProperty{iri(t.predicate)}, std::move(*from), std::move(*to)});
      return;
    }
    if (k == PropertyKind::Data && is_literal(t.object)) {
      if (auto from = individual(t.subject))
        emit_for(t, DataPropertyAssertion{DataProperty{iri(t.predicate)}, std::move(*from), literal(t.object)});
      return;
    }
    // A literal or kNoTerm subject gives nothing.
    AnnotationSubject subject;
    if (is_iri(t.subject)) subject = iri(t.subject);
    else if (is_blank(t.subject)) subject = anonymous(t.subject);
    else return;
    auto v = annotation_value(t.object);
    if (v) emit_for(t, AnnotationAssertion{std::move(subject), AnnotationProperty{iri(t.predicate)}, std::move(*v)});
  }

  // Dispatch by the predicate's number; predicates outside the vocabulary, and vocabulary
  // predicates not listed, fall to map_assertion.
  void map_triple(const GraphTriple& t) {
    switch (static_cast<V>(t.predicate)) {
      case V::rdf_type: map_type(t); return;
      case V::rdfs_subClassOf: {
        auto a = class_expression(t.subject), b = class_expression(t.object);
        if (a && b) emit_for(t, SubClassOf{std::move(*a), std::move(*b)});
        return;
      }
      case V::owl_equivalentClass: {
        // A datatype subject, or a blank object that is a data range, makes the triple a datatype
        // definition; only an IRI subject can then give one, and the class reading is not tried.
        if ((is_iri(t.subject) && (flags[t.subject] & kDatatype)) || (is_blank(t.object) && is_data_range(t.object))) {
          auto r = data_range(t.object);
          if (is_iri(t.subject) && r) emit_for(t, DatatypeDefinition{Datatype{iri(t.subject)}, std::move(*r)});
          return;
        }
        // Two IRIs that nothing types could as well be datatypes: the triple says nothing.
        if (!known_class(t.subject) && !known_class(t.object)) return;
        auto a = class_expression(t.subject), b = class_expression(t.object);
        // Identical sides give nothing; emit_symmetric merges a and b stated once in each
        // direction into one axiom.
        if (a && b && !(*a == *b)) emit_symmetric(t, EquivalentClasses{{*a, *b}}, EquivalentClasses{{*b, *a}});
        return;
      }
      case V::owl_intersectionOf:
      case V::owl_unionOf:
      case V::owl_complementOf:
      case V::owl_oneOf: {
        // The OWL 1 form of a definition: a named class that is itself the expression.
        if (!is_iri(t.subject) || (flags[t.subject] & (kDatatype | kBuiltinDatatype))) return;
        // Reserved subjects give nothing here, except the top and bottom classes.
        if ((flags[t.subject] & kReserved) && t.subject != id(V::owl_Thing) && t.subject != id(V::owl_Nothing)) return;
        if (auto c = boolean_expression(static_cast<V>(t.predicate), t.object))
          emit_for(t, EquivalentClasses{{ClassExpression{Class{iri(t.subject)}}, std::move(*c)}});
        return;
      }
      case V::owl_disjointWith: {
        auto a = class_expression(t.subject), b = class_expression(t.object);
        if (a && b) emit_symmetric(t, DisjointClasses{{*a, *b}}, DisjointClasses{{*b, *a}});
        return;
      }
      // The subject must be an IRI and every operand a class expression.
      case V::owl_disjointUnionOf: {
        auto ces = class_expressions(t.object);
        if (is_iri(t.subject) && ces) emit_for(t, DisjointUnion{Class{iri(t.subject)}, std::move(*ces)});
        return;
      }
      case V::rdfs_subPropertyOf: map_sub_property(t); return;
      case V::owl_propertyChainAxiom: {
        // The chain is the sub-property and the subject its super-property.
        auto items = list(t.object);
        auto sup = object_property_expression(t.subject);
        auto chain = items ? object_property_expressions(*items) : std::nullopt;
        if (sup && chain) emit_for(t, SubObjectPropertyOf{ObjectPropertyChain{std::move(*chain)}, std::move(*sup)});
        return;
      }
      case V::owl_equivalentProperty:
      case V::owl_propertyDisjointWith: {
        // The subject's kind is tried first, then the object's; both unknown gives nothing, and
        // annotation kind falls through both branches.
        PropertyKind k = property_kind(t.subject);
        if (k == PropertyKind::Unknown) k = property_kind(t.object);
        bool equivalent = t.predicate == id(V::owl_equivalentProperty);
        if (k == PropertyKind::Unknown) return;  // annotation properties have neither axiom
        if (k == PropertyKind::Data) {
          auto a = data_property(t.subject), b = data_property(t.object);
          if (!a || !b) return;
          if (equivalent) emit_symmetric(t, EquivalentDataProperties{{*a, *b}}, EquivalentDataProperties{{*b, *a}});
          else emit_symmetric(t, DisjointDataProperties{{*a, *b}}, DisjointDataProperties{{*b, *a}});
        } else if (k != PropertyKind::Annotation) {
          auto a = object_property_expression(t.subject), b = object_property_expression(t.object);
          if (!a || !b) return;
          if (equivalent) emit_symmetric(t, EquivalentObjectProperties{{*a, *b}}, EquivalentObjectProperties{{*b, *a}});
          else emit_symmetric(t, DisjointObjectProperties{{*a, *b}}, DisjointObjectProperties{{*b, *a}});
        }
        return;
      }
      case V::owl_inverseOf: {
        // Only IRI subjects; a blank subject of owl:inverseOf is part of an expression read
        // elsewhere.
        if (!is_iri(t.subject)) return;  // a blank subject is an inverse property expression
        auto a = object_property_expression(t.subject), b = object_property_expression(t.object);
        if (a && b) emit_symmetric(t, InverseObjectProperties{*a, *b}, InverseObjectProperties{*b, *a});
        return;
      }
      case V::rdfs_domain: map_domain(t); return;
      case V::rdfs_range: map_range(t); return;
      // A member typed object must read as an object property expression; any other member must be
      // an IRI data property. One member that fails drops the whole key.
      case V::owl_hasKey: {
        auto cls = class_expression(t.subject);
        auto items = list(t.object);
        if (!cls || !items) return;
        HasKey key{std::move(*cls), {}, {}};
        // A key property that nothing types is a data property, as in the groups of disjoint properties.
        for (auto i : *items) {
          if (property_kind(i) == PropertyKind::Object) {
            if (auto o = object_property_expression(i)) key.object_properties.push_back(std::move(*o));
            else return;
          } else if (auto d = data_property(i)) {
            key.data_properties.push_back(*d);
          } else {
            return;
          }
        }
        emit_for(t, std::move(key));
        return;
      }
      // Either side may be anonymous; a literal side gives nothing.
      case V::owl_sameAs:
      case V::owl_differentFrom: {
        auto a = individual(t.subject), b = individual(t.object);
        if (!a || !b) return;
        if (t.predicate == id(V::owl_sameAs)) emit_symmetric(t, SameIndividual{{*a, *b}}, SameIndividual{{*b, *a}});
        else emit_symmetric(t, DifferentIndividuals{{*a, *b}}, DifferentIndividuals{{*b, *a}});
        return;
      }
      default:
        map_assertion(t);
        return;
    }
  }

};

// Header first, then the pass in triple order, then the leftover literal triples, then the
// variable typing, which needs the final `used`; the unused count comes last.
ComponentSet Mapping::run() {
  // Nearly every component has a main triple on an IRI or a node of its own; room for those avoids rehashing.
  std::size_t estimate = 16;
  // Counts triples whose subject is an IRI or a non-structural node, starting from 16 and capped
  // at the triple count: with 10 triples, all on structural blank nodes, the reservation is 10.
  for (const auto& t : triples)
    if (is_iri(t.subject) || !(flags[t.subject] & kStructural)) ++estimate;
  out.reserve(std::min(estimate, triples.size()));
  map_header();
  for (std::size_t i = 0; i < triples.size(); ++i) {
    current = i;
    visited.clear();
    map_triple(triples[i]);
  }
  keep_leftover_literal_triples();
  use_variable_typing();
  // Each triple still 0 in `used` counts once.
  for (auto u : used) unused += u == 0;
  return std::move(out);
}

}  // namespace

// Holds the builder between the adds and finish; the cache is held by reference and must outlive
// the mapper.
struct RdfToOwlMapper::State {
  IriCache& cache;
  GraphIndexBuilder builder;
  std::size_t unused = 0;
  bool too_deep = false;
};

// The builder starts empty; its constructor interns the vocabulary so that terms take their
// vocabulary numbers.
RdfToOwlMapper::RdfToOwlMapper(IriCache& cache) : state_(std::make_unique<State>(State{cache, {}})) {}
RdfToOwlMapper::~RdfToOwlMapper() = default;

// Forwarded to the builder; it helps only if called before the first add.
void RdfToOwlMapper::reserve(std::size_t triples) { state_->builder.reserve(triples); }
// Forwarded; it changes how blank labels added later are interned.
void RdfToOwlMapper::number_blank_nodes(std::string_view prefix) { state_->builder.number_blank_nodes(prefix); }
void RdfToOwlMapper::add(const rdf::RdfTriple& triple) { state_->builder.add(triple); }
void RdfToOwlMapper::add(const rdf::RdfTerm& subject, std::string_view predicate, const rdf::RdfTerm& object) {
  state_->builder.add(subject, predicate, object);
}

// Consumes the builder through freeze, so finish belongs after the last add.
ComponentSet RdfToOwlMapper::finish() {
  GraphIndexBuilder& builder = state_->builder;
  // The top and bottom properties are not in the vocabulary table: they are looked up while the IRIs can be.
  const std::array<std::uint32_t, 4> top_properties = {
      builder.find_iri(OWL2_NS_OWL "topObjectProperty"), builder.find_iri(OWL2_NS_OWL "bottomObjectProperty"),
      builder.find_iri(OWL2_NS_OWL "topDataProperty"), builder.find_iri(OWL2_NS_OWL "bottomDataProperty")};
  // The frozen graph lives only in this call; the Mapping refers into it, and the counts are
  // copied out before it goes.
  const GraphIndex graph = std::move(builder).freeze();
  Mapping mapping(graph, state_->cache, top_properties);
  ComponentSet out = mapping.run();
  // Kept in the state so that unused_triples and nested_too_deeply can answer after finish
  // returns.
  state_->unused = mapping.unused;
  state_->too_deep = mapping.too_deep;
  return out;
}

// Meaningful only after finish; zero before it.
std::size_t RdfToOwlMapper::unused_triples() const { return state_->unused; }
bool RdfToOwlMapper::nested_too_deeply() const { return state_->too_deep; }
// freeze moves out only the graph, so the builder still holds the first invalid IRI it met.
const std::optional<std::string>& RdfToOwlMapper::invalid_iri() const { return state_->builder.invalid_iri(); }

// Adds each triple in order without reserve or blank numbering, so blank nodes are interned by
// their labels.
ComponentSet map_rdf_to_owl(std::span<const rdf::RdfTriple> triples, IriCache& cache) {
  RdfToOwlMapper mapper(cache);
  for (const auto& t : triples) mapper.add(t);
  return mapper.finish();
}

}  // namespace owl2
