/*
 * Maps the components of a ComponentIndex to RDF triples whose terms are 32-bit numbers: a kind
 * tag (IRI, blank node or literal) or'ed with an index into the graph's IRI texts, its literals or
 * its blank-node counter. Builder must be driven in a fixed order: construct it, write the header,
 * mark the body, map each component, then add implied declarations. While mapping it records how
 * each IRI is used and declared, and the last step turns those records into rdf:type triples
 * placed, with renumbering, right after the header. owl_to_rdf_triples expands the numbered graph
 * into text terms.
 */
#include "owl2/owl_to_rdf.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "owl2/rdf_vocabulary.hpp"

namespace owl2 {

using namespace rdfvocab;

namespace {

// An IRI text with the hash that interned IRIs carry: looking a term up hashes no text, and a repeated IRI is
// recognised by its address before any byte of it is compared.
struct HashedText {
  // A view: the bytes stay wherever the caller's text lives, and must outlive every table holding
  // this key.
  std::string_view text;
  // Two keys for one text meet in the table only if they carry the same hash, so every hash stored
  // here must be the same function of the text.
  std::size_t hash;
};
struct HashedTextHash {
  using is_avalanching = void;  // the hash of an IRI text is already well mixed
  // Returns the stored hash unchanged; is_avalanching tells the boost table to skip its own extra
  // mixing.
  std::size_t operator()(const HashedText& k) const { return k.hash; }
};
struct HashedTextEqual {
  bool operator()(const HashedText& a, const HashedText& b) const {
    // Hashes are compared first; equal pointer and length then count as equal without reading
    // bytes, and only otherwise are the texts compared.
    return a.hash == b.hash &&
           ((a.text.data() == b.text.data() && a.text.size() == b.text.size()) || a.text == b.text);
  }
};

// How an IRI is used, gathered while mapping, for the typing that the reverse mapping reads: as an object, data or
// annotation property, a datatype, or a named class of an equivalence (two untyped IRIs said equivalent could as
// well be datatypes). The same bits shifted by kDeclaredShift say that the ontology declares it so.
enum Use : std::uint16_t {
  kObject = 1,
  kData = 2,
  kAnnotation = 4,
  kDatatype = 8,
  kEquivalentClass = 16,
};
// The declared bits are 32 to 512, above the five use bits, so one uint16_t per IRI holds both; a
// used and declared object property holds 1 | 32 = 33.
constexpr int kDeclaredShift = 5;

// Type tests by which collect_uses recurses into vectors, optionals, variants and boxes.
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVariant : std::false_type {};
template <class... T> struct IsVariant<std::variant<T...>> : std::true_type {};
template <class T> struct IsBox : std::false_type {};
template <class T> struct IsBox<Box<T>> : std::true_type {};

using Uses = std::vector<std::pair<const Iri*, std::uint16_t>>;

// The properties and datatypes of a part that is not written (the annotations of a header component, the one member
// of an equivalence): they are typed all the same. A literal's datatype is written with the literal and needs no
// typing.
template <class T>
void collect_uses(const T& x, Uses& out) {
  // Dispatches on the type at compile time: the four typed entity kinds are recorded by the
  // address of their Iri, and containers and any type with tie() are recursed into. A type
  // matching no branch adds nothing. The recorded pointers must stay valid until
  // implied_declarations resolves them.
  if constexpr (std::is_same_v<T, ObjectProperty>) {
    out.emplace_back(&x.iri, kObject);
  } else if constexpr (std::is_same_v<T, DataProperty>) {
    out.emplace_back(&x.iri, kData);
  } else if constexpr (std::is_same_v<T, AnnotationProperty>) {
    out.emplace_back(&x.iri, kAnnotation);
  } else if constexpr (std::is_same_v<T, Datatype>) {
    out.emplace_back(&x.iri, kDatatype);
  } else if constexpr (std::is_same_v<T, Literal>) {
  } else if constexpr (IsVector<T>::value) {
    for (const auto& e : x) collect_uses(e, out);
  } else if constexpr (IsOptional<T>::value) {
    if (x) collect_uses(*x, out);
  } else if constexpr (IsVariant<T>::value) {
    std::visit([&](const auto& alt) { collect_uses(alt, out); }, x);
  } else if constexpr (IsBox<T>::value) {
    collect_uses(*x, out);
  } else if constexpr (requires { x.tie(); }) {
    std::apply([&](const auto&... m) { (collect_uses(m, out), ...); }, x.tie());
  }
}

// The built-in datatypes, which the reverse mapping knows without typing.
bool builtin_datatype(std::string_view iri) {
  // Any IRI in the XSD namespace counts, plus the listed RDF, RDFS and OWL names; none of these
  // receives an rdfs:Datatype typing.
  return iri.starts_with(xsd_ns) || iri == OWL2_NS_RDFS "Literal" || iri == OWL2_NS_RDF "PlainLiteral" ||
         iri == OWL2_NS_RDF "XMLLiteral" || iri == OWL2_NS_RDF "langString" || iri == OWL2_NS_OWL "real" ||
         iri == OWL2_NS_OWL "rational";
}

// Anonymous individuals are few; their labels are hashed as text.
struct AnonymousHash {
  using is_transparent = void;
  // Transparent, so anonymous_ids_ is searched by string_view without building a key.
  std::size_t operator()(std::string_view s) const { return hash_iri_text(s); }
};

// Holds the graph being written and the per-IRI bookkeeping. Each mapping function adds the
// triples of the node it writes and returns that node's term. Nested expressions are therefore
// written depth-first, and IRI and blank numbers follow the order in which terms are first made.
class Builder {
 public:
  // Room for an ontology of `components` components at once: growing the tables would copy them several times.
  // Pages that stay unused cost nothing.
  Builder(RdfOutGraph& graph, std::size_t components) : graph_(graph) {
    // A sizing guess of one new IRI per two components: 1000 components reserve vocabulary_size +
    // 500 IRIs and 8064 triples.
    const std::size_t iris = vocabulary_size + components / 2;
    graph_.iris.reserve(iris);
    uses_.reserve(iris);
    iri_ids_.reserve(iris);
    iri_by_id_.reserve(iris);
    graph_.triples.reserve(8 * components + 64);
    // Interned first and in order, so the vocabulary IRI with id k gets term index k and
    // vocabulary(V) needs no lookup; this holds only while vocabulary_iris lists each text once.
    for (auto text : vocabulary_iris) iri(text);
  }

  // After the header: the triples and IRIs made so far stay ahead of the typings that implied_declarations adds.
  void begin_body() {
    // Must run after header() and before the first component(); place_after_header keeps every IRI
    // number below header_iris_ and every triple below header_triples_ where it is.
    header_iris_ = static_cast<std::uint32_t>(graph_.iris.size());
    header_triples_ = graph_.triples.size();
  }

  void component(const AnnotatedComponent& ac) {
    // main(), pairwise() and annotate_node() dereference this pointer, so they may run only inside
    // component(); header() writes through annotation(), which never reads it.
    annotations_ = &ac.annotations;
    // The header writes these components without their own annotations; what those use is typed all the same.
    if (std::holds_alternative<OntologyAnnotation>(ac.component) || std::holds_alternative<Import>(ac.component))
      collect_uses(ac.annotations, pending_uses_);
    // The overloads for OntologyID, DocIRI, OntologyAnnotation and Import write nothing here;
    // header() has already written what is written of them.
    std::visit([&](const auto& c) { axiom(c); }, ac.component);
  }

  // Types every property and datatype that the ontology uses but does not declare, so that each component reads
  // back as the kind it is: an undeclared object property's assertions would read as annotation assertions. The
  // typings stand right after the header, and the IRIs they type are numbered as if met there first, so the
  // document is the one that typing them before the components would give.
  void implied_declarations() {
    // Resolving may intern IRIs met nowhere else; they are appended to graph_.iris and uses_ with
    // the next numbers.
    for (const auto& [i, use] : pending_uses_) uses_[RdfOutGraph::index(iri(*i))] |= use;
    // A mask of the three property kinds, for the test of a property used as more than one kind.
    constexpr std::uint16_t properties = kObject | kData | kAnnotation;
    struct Typing {
      Use use;
      V type;
      bool (*skip)(std::string_view);
    };
    // Applied in this order, so all object-property typings precede data-property ones, and so on.
    // The skip functions exempt reserved IRIs, built-in datatypes, and owl:Thing and owl:Nothing.
    static constexpr Typing typings[] = {
        {kObject, V::owl_ObjectProperty, is_reserved_iri},
        {kData, V::owl_DatatypeProperty, is_reserved_iri},
        {kAnnotation, V::owl_AnnotationProperty, is_reserved_iri},
        {kDatatype, V::rdfs_Datatype,
         [](std::string_view text) { return builtin_datatype(text) || is_reserved_iri(text); }},
        {kEquivalentClass, V::owl_Class,
         [](std::string_view text) { return text == OWL2_NS_OWL "Thing" || text == OWL2_NS_OWL "Nothing"; }},
    };
    std::vector<RdfOutGraph::Triple> implied;
    std::vector<std::uint32_t> missing;
    for (const Typing& typing : typings) {
      missing.clear();
      for (std::uint32_t i = 0; i < uses_.size(); ++i) {
        const std::uint16_t u = uses_[i];
        // Passes only IRIs used as this kind and not declared as it: a property met only in
        // assertions holds 1 and is typed, one also declared holds 33 and is not.
        if (!(u & typing.use) || (u & (typing.use << kDeclaredShift))) continue;
        // A property used as two kinds at once (which OWL 2 DL forbids) reads back as one of them whatever is
        // declared; it is left as it stands.
        if (std::popcount(static_cast<unsigned>(u & properties)) > 1) continue;
        if (!typing.skip(graph_.iris[i])) missing.push_back(i);
      }
      // A stable document for one ontology.
      std::sort(missing.begin(), missing.end(),
                [&](std::uint32_t a, std::uint32_t b) { return graph_.iris[a] < graph_.iris[b]; });
      // Each typing's predicate and object are vocabulary terms; only the subject can be a body
      // IRI.
      for (std::uint32_t i : missing)
        implied.push_back(RdfOutGraph::Triple{RdfOutGraph::kIri | i, vocabulary(V::rdf_type), vocabulary(typing.type)});
    }
    // After this the Builder's own maps still hold the old IRI numbers, so this is the last call
    // on it.
    place_after_header(implied);
  }

  void header(const ComponentIndex& index) {
    const auto& ids = index.of(ComponentKind::OntologyID);
    const auto& annotations = index.of(ComponentKind::OntologyAnnotation);
    const auto& imports = index.of(ComponentKind::Import);
    // Without an ontology ID, annotation or import, nothing is written, not even an owl:Ontology
    // node.
    if (ids.empty() && annotations.empty() && imports.empty()) return;
    const OntologyID* oid = ids.empty() ? nullptr : &std::get<OntologyID>(ids.front().component);
    // Only the first OntologyID is read. An ontology without an IRI becomes a blank node, and a
    // version IRI is written only beside an ontology IRI.
    std::uint32_t o = oid && oid->iri ? iri(*oid->iri) : blank();
    add(o, vocabulary(V::rdf_type), vocabulary(V::owl_Ontology));
    if (oid && oid->iri && oid->version_iri) add(o, vocabulary(V::owl_versionIRI), iri(*oid->version_iri));
    for (const auto& c : imports) add(o, vocabulary(V::owl_imports), iri(std::get<Import>(c.component).iri));
    // Ontology annotations go straight onto the ontology node; their own nested annotations are
    // reified by annotation().
    for (const auto& c : annotations) {
      const Annotation& a = std::get<OntologyAnnotation>(c.component).annotation;
      annotation(o, a);
    }
  }

 private:
  RdfOutGraph& graph_;
  const std::vector<Annotation>* annotations_ = nullptr;
  // Text to term index for every interned IRI, the vocabulary included.
  boost::unordered_flat_map<HashedText, std::uint32_t, HashedTextHash, HashedTextEqual> iri_ids_;
  // The terms of interned IRIs by Iri::id, each with the text it was made for (the slot is another IRI's when that
  // text is not the one looked up).
  struct IriSlot {
    // Compared by address in iri(const Iri&): the slot answers only for the Iri whose text it
    // points to.
    const std::string* text = nullptr;
    std::uint32_t term = 0;
  };
  std::vector<IriSlot> iri_by_id_;
  std::vector<std::uint16_t> uses_;  // per IRI term
  // Holds pointers into the index's components, so the index must live until implied_declarations.
  Uses pending_uses_;  // uses noted by IRI, for terms that may have no number yet; resolved after the walk
  std::uint32_t header_iris_ = 0;
  std::size_t header_triples_ = 0;
  // Keys view the labels of the index's anonymous individuals; one label stands for one blank node
  // across the whole mapping.
  boost::unordered_flat_map<std::string_view, std::uint32_t, AnonymousHash, std::equal_to<>> anonymous_ids_;
  // Variable terms already typed as swrl:Variable.
  boost::unordered_flat_set<std::uint32_t> variables_;

  // ---- terms ----------------------------------------------------------------------------------------------------

  std::uint32_t iri(HashedText key) {
    // A new text takes the next index, so IRIs are numbered in the order first met; uses_ grows
    // with graph_.iris so both are indexed alike.
    auto [it, fresh] = iri_ids_.try_emplace(key, 0);
    if (fresh) {
      it->second = static_cast<std::uint32_t>(graph_.iris.size());
      graph_.iris.push_back(key.text);
      uses_.push_back(0);
    }
    return RdfOutGraph::kIri | it->second;
  }
  std::uint32_t iri(std::string_view text) { return iri(HashedText{text, hash_iri_text(text)}); }
  // An interned IRI is found by its number, which reads nothing of it; the first time, by the text itself (copies
  // of one IRI from other caches, and the vocabulary, share a term).
  std::uint32_t iri(const Iri& i) {
    const std::uint32_t id = i.id();
    // The cached term is used only when the slot was filled for this very text object; otherwise
    // the hash lookup decides.
    if (id < iri_by_id_.size() && iri_by_id_[id].text == &i.text()) [[likely]]
      return iri_by_id_[id].term;
    return iri_first_time(i);
  }
  [[gnu::noinline]] std::uint32_t iri_first_time(const Iri& i) {
    const std::uint32_t term = iri(HashedText{i.str(), i.hash()});
    const std::size_t id = i.id();
    // Grows to at least id + 1 and at least double the size, so filling ids in rising order costs
    // amortised constant time.
    if (id >= iri_by_id_.size()) iri_by_id_.resize(std::max(id + 1, 2 * iri_by_id_.size()));
    // Another Iri with the same id but other text overwrites the slot; both still get correct
    // terms, since the slot only decides whether the hash lookup is skipped.
    iri_by_id_[id] = IriSlot{&i.text(), term};
    return term;
  }

  // The typed entities: their terms, noted as used (or declared) as what they are.
  std::uint32_t used(std::uint32_t term, Use use) {
    // Marks the kind it is used as; the declared bits are set only through declared().
    uses_[RdfOutGraph::index(term)] |= use;
    return term;
  }
  std::uint32_t declared(std::uint32_t term, Use use) {
    uses_[RdfOutGraph::index(term)] |= static_cast<std::uint16_t>(use << kDeclaredShift);
    return term;
  }
  std::uint32_t object_property(const ObjectProperty& p) { return used(iri(p.iri), kObject); }
  std::uint32_t data_property(const DataProperty& p) { return used(iri(p.iri), kData); }
  std::uint32_t annotation_property(const AnnotationProperty& p) { return used(iri(p.iri), kAnnotation); }
  std::uint32_t datatype(const Datatype& d) { return used(iri(d.iri), kDatatype); }

  // Puts `implied` right after the header's triples, numbering the IRIs they bring first as met there.
  void place_after_header(const std::vector<RdfOutGraph::Triple>& implied) {
    // No implied typings: triple order and IRI numbers stay as they are.
    if (implied.empty()) return;
    auto& triples = graph_.triples;
    const std::uint32_t h = header_iris_;
    const auto n = static_cast<std::uint32_t>(graph_.iris.size());
    constexpr std::uint32_t none = UINT32_MAX;
    // Maps each IRI index from h up to its new index; indexes below h, those of the vocabulary and
    // the header, never change.
    std::vector<std::uint32_t> renumber(n - h, none);
    std::uint32_t next = h;
    // Only subjects need looking at, since predicates and objects of typings are vocabulary terms
    // below h; subjects take h, h+1, … in typing order.
    for (const auto& t : implied)
      if (t.s >= h && renumber[t.s - h] == none) renumber[t.s - h] = next++;
    bool moved = false;
    // The remaining body IRIs follow in their old order: with h = 100, n = 103 and typings for 102
    // then 100, 102 becomes 100, 100 becomes 101, 101 becomes 102.
    for (std::uint32_t i = h; i < n; ++i) {
      if (renumber[i - h] == none) renumber[i - h] = next++;
      // moved stays false when every IRI keeps its number, as when the typings name the first body
      // IRIs in order; then triples are only spliced.
      moved = moved || renumber[i - h] != i;
    }
    std::vector<RdfOutGraph::Triple> out;
    out.reserve(triples.size() + implied.size());
    out.insert(out.end(), triples.begin(), triples.begin() + static_cast<std::ptrdiff_t>(header_triples_));
    if (!moved) {
      out.insert(out.end(), implied.begin(), implied.end());
      out.insert(out.end(), triples.begin() + static_cast<std::ptrdiff_t>(header_triples_), triples.end());
    } else {
      // An IRI term is its index (kIri is 0); those of the header and the vocabulary keep theirs.
      auto term = [&](std::uint32_t t) { return t >= h && RdfOutGraph::kind(t) == RdfOutGraph::kIri ? renumber[t - h] : t; };
      auto put = [&](const RdfOutGraph::Triple& t) { out.push_back(RdfOutGraph::Triple{term(t.s), term(t.p), term(t.o)}); };
      for (const auto& t : implied) put(t);
      for (std::size_t i = header_triples_; i < triples.size(); ++i) put(triples[i]);
      // Rebuilds the text table so each text sits at its new index.
      std::vector<std::string_view> iris(n);
      for (std::uint32_t i = 0; i < n; ++i) iris[i < h ? i : renumber[i - h]] = graph_.iris[i];
      graph_.iris = std::move(iris);
    }
    triples = std::move(out);
  }

  // Valid only because the constructor interned the vocabulary in id order.
  static std::uint32_t vocabulary(V x) { return RdfOutGraph::kIri | id(x); }
  // One new blank number per call, counted up from the graph's counter.
  std::uint32_t blank() { return RdfOutGraph::kBlank | graph_.blank_count++; }
  std::uint32_t literal(const Literal& l) {
    // A language-tagged literal keeps its tag and no datatype; an untagged one keeps its
    // datatype's IRI text if it has one.
    RdfOutGraph::Lit out{l.text, l.lang, {}};
    if (l.lang.empty() && l.datatype) out.datatype = l.datatype->iri.str();
    // Literals are never shared: each call appends an entry, even for a literal written before.
    graph_.literals.push_back(out);
    return RdfOutGraph::kLiteral | static_cast<std::uint32_t>(graph_.literals.size() - 1);
  }
  std::uint32_t typed(std::string text, V datatype) {
    // The text is kept in graph_.owned and the literal views that stored copy.
    graph_.owned.push_back(std::move(text));
    graph_.literals.push_back(RdfOutGraph::Lit{graph_.owned.back(), {}, vocabulary_iris[id(datatype)]});
    return RdfOutGraph::kLiteral | static_cast<std::uint32_t>(graph_.literals.size() - 1);
  }
  std::uint32_t count(std::uint32_t n) {
    // Appended first with empty text, then pointed at the decimal digits of n once they are stored
    // in owned.
    graph_.literals.push_back(RdfOutGraph::Lit{{}, {}, text(V::xsd_nonNegativeInteger)});
    graph_.owned.push_back(std::to_string(n));
    graph_.literals.back().text = graph_.owned.back();
    return RdfOutGraph::kLiteral | static_cast<std::uint32_t>(graph_.literals.size() - 1);
  }

  void add(std::uint32_t s, std::uint32_t p, std::uint32_t o) {
    graph_.triples.push_back(RdfOutGraph::Triple{s, p, o});
  }

  template <class It, class F>
  std::uint32_t list(It begin, It end, F&& f) {
    // An empty list is rdf:nil itself, with no blank node.
    if (begin == end) return vocabulary(V::rdf_nil);
    // Two items give (h first t0) (h rest c) (c first t1) (c rest nil); each item's term is made
    // before the next cell's blank, so its nested blanks are numbered in between.
    std::uint32_t head = blank();
    std::uint32_t cell = head;
    for (It it = begin; it != end;) {
      add(cell, vocabulary(V::rdf_first), f(*it));
      ++it;
      std::uint32_t next = it == end ? vocabulary(V::rdf_nil) : blank();
      add(cell, vocabulary(V::rdf_rest), next);
      cell = next;
    }
    return head;
  }
  template <class C, class F>
  std::uint32_t list(const C& items, F&& f) {
    return list(items.begin(), items.end(), std::forward<F>(f));
  }

  std::uint32_t anonymous(const AnonymousIndividual& a) {
    // The first use of a label takes a blank number; later uses of the same label return it.
    auto [it, fresh] = anonymous_ids_.try_emplace(a.id, 0);
    if (fresh) it->second = blank();
    return it->second;
  }
  std::uint32_t individual(const Individual& i) {
    if (const auto* n = std::get_if<NamedIndividual>(&i)) return iri(n->iri);
    return anonymous(std::get<AnonymousIndividual>(i));
  }
  std::uint32_t object_property_expression(const ObjectPropertyExpression& p) {
    if (const auto* n = std::get_if<ObjectProperty>(&p)) return object_property(*n);
    // Each use of an inverse writes a fresh blank node with its own owl:inverseOf triple.
    std::uint32_t b = blank();
    add(b, vocabulary(V::owl_inverseOf), object_property(std::get<ObjectInverseOf>(p).property));
    return b;
  }
  std::uint32_t annotation_value(const AnnotationValue& val) {
    if (const auto* i = std::get_if<Iri>(&val)) return iri(*i);
    if (const auto* l = std::get_if<Literal>(&val)) return literal(*l);
    return anonymous(std::get<AnonymousIndividual>(val));
  }

  // ---- data ranges ----------------------------------------------------------------------------------------------

  std::uint32_t data_range(const DataRange& r) {
    return std::visit([&](const auto& x) { return data_range_of(x); }, r.v);
  }
  std::uint32_t data_range_of(const Datatype& d) { return datatype(d); }
  // The blank node that each composite data range hangs its triples on.
  std::uint32_t datatype_node() {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(V::rdfs_Datatype));
    return b;
  }
  std::uint32_t data_range_of(const DataIntersectionOf& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_intersectionOf), list(x.operands, [&](const DataRange& r) { return data_range(r); }));
    return b;
  }
  std::uint32_t data_range_of(const DataUnionOf& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_unionOf), list(x.operands, [&](const DataRange& r) { return data_range(r); }));
    return b;
  }
  std::uint32_t data_range_of(const DataComplementOf& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_datatypeComplementOf), data_range(*x.operand));
    return b;
  }
  std::uint32_t data_range_of(const DataOneOf& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_oneOf), list(x.literals, [&](const Literal& l) { return literal(l); }));
    return b;
  }
  std::uint32_t data_range_of(const DatatypeRestriction& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_onDatatype), datatype(x.datatype));
    add(b, vocabulary(V::owl_withRestrictions), list(x.restrictions, [&](const FacetRestriction& f) {
          std::uint32_t n = blank();
          // The facet IRI is the predicate and the restricting literal its object.
          add(n, iri(f.facet), literal(f.value));
          return n;
        }));
    return b;
  }

  // ---- class expressions ----------------------------------------------------------------------------------------

  std::uint32_t class_expression(const ClassExpression& c) {
    return std::visit([&](const auto& x) { return class_expression_of(x); }, c.v);
  }
  std::uint32_t class_expression_list(const std::vector<ClassExpression>& items) {
    return list(items, [&](const ClassExpression& c) { return class_expression(c); });
  }
  std::uint32_t class_node() {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(V::owl_Class));
    return b;
  }
  std::uint32_t restriction(std::uint32_t property) {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(V::owl_Restriction));
    add(b, vocabulary(V::owl_onProperty), property);
    return b;
  }
  std::uint32_t data_restriction(const std::vector<DataProperty>& props) {
    // One property uses owl:onProperty; several use owl:onProperties with an RDF list.
    if (props.size() == 1) return restriction(data_property(props.front()));
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(V::owl_Restriction));
    add(b, vocabulary(V::owl_onProperties), list(props, [&](const DataProperty& p) { return data_property(p); }));
    return b;
  }

  std::uint32_t class_expression_of(const Class& c) { return iri(c.iri); }
  std::uint32_t class_expression_of(const ObjectIntersectionOf& x) {
    std::uint32_t b = class_node();
    add(b, vocabulary(V::owl_intersectionOf), class_expression_list(x.operands));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectUnionOf& x) {
    std::uint32_t b = class_node();
    add(b, vocabulary(V::owl_unionOf), class_expression_list(x.operands));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectComplementOf& x) {
    std::uint32_t b = class_node();
    add(b, vocabulary(V::owl_complementOf), class_expression(*x.operand));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectOneOf& x) {
    std::uint32_t b = class_node();
    add(b, vocabulary(V::owl_oneOf), list(x.individuals, [&](const Individual& i) { return individual(i); }));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectSomeValuesFrom& x) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    add(b, vocabulary(V::owl_someValuesFrom), class_expression(*x.filler));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectAllValuesFrom& x) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    add(b, vocabulary(V::owl_allValuesFrom), class_expression(*x.filler));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectHasValue& x) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    add(b, vocabulary(V::owl_hasValue), individual(x.individual));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectHasSelf& x) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    // ObjectHasSelf is written as the typed literal "true"^^xsd:boolean.
    add(b, vocabulary(V::owl_hasSelf), typed("true", V::xsd_boolean));
    return b;
  }
  template <class T>
  std::uint32_t object_cardinality(const T& x, V plain, V qualified) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    // With a filler the qualified predicate and owl:onClass are written; ObjectMinCardinality(2 p
    // C) gives owl:minQualifiedCardinality "2" and owl:onClass C.
    if (x.filler) {
      add(b, vocabulary(qualified), count(x.n));
      add(b, vocabulary(V::owl_onClass), class_expression(**x.filler));
    } else {
      add(b, vocabulary(plain), count(x.n));
    }
    return b;
  }
  std::uint32_t class_expression_of(const ObjectMinCardinality& x) {
    return object_cardinality(x, V::owl_minCardinality, V::owl_minQualifiedCardinality);
  }
  std::uint32_t class_expression_of(const ObjectMaxCardinality& x) {
    return object_cardinality(x, V::owl_maxCardinality, V::owl_maxQualifiedCardinality);
  }
  std::uint32_t class_expression_of(const ObjectExactCardinality& x) {
    return object_cardinality(x, V::owl_cardinality, V::owl_qualifiedCardinality);
  }
  std::uint32_t class_expression_of(const DataSomeValuesFrom& x) {
    std::uint32_t b = data_restriction(x.properties);
    add(b, vocabulary(V::owl_someValuesFrom), data_range(x.range));
    return b;
  }
  std::uint32_t class_expression_of(const DataAllValuesFrom& x) {
    std::uint32_t b = data_restriction(x.properties);
    add(b, vocabulary(V::owl_allValuesFrom), data_range(x.range));
    return b;
  }
  std::uint32_t class_expression_of(const DataHasValue& x) {
    std::uint32_t b = restriction(data_property(x.property));
    add(b, vocabulary(V::owl_hasValue), literal(x.value));
    return b;
  }
  template <class T>
  std::uint32_t data_cardinality(const T& x, V plain, V qualified) {
    std::uint32_t b = restriction(data_property(x.property));
    // Same choice as object_cardinality, with owl:onDataRange in place of owl:onClass.
    if (x.range) {
      add(b, vocabulary(qualified), count(x.n));
      add(b, vocabulary(V::owl_onDataRange), data_range(*x.range));
    } else {
      add(b, vocabulary(plain), count(x.n));
    }
    return b;
  }
  std::uint32_t class_expression_of(const DataMinCardinality& x) {
    return data_cardinality(x, V::owl_minCardinality, V::owl_minQualifiedCardinality);
  }
  std::uint32_t class_expression_of(const DataMaxCardinality& x) {
    return data_cardinality(x, V::owl_maxCardinality, V::owl_maxQualifiedCardinality);
  }
  std::uint32_t class_expression_of(const DataExactCardinality& x) {
    return data_cardinality(x, V::owl_cardinality, V::owl_qualifiedCardinality);
  }

  // ---- annotations ----------------------------------------------------------------------------------------------

  // Annotates `subject` with `a`; annotations of `a` go on a reification of the annotation triple.
  void annotation(std::uint32_t subject, const Annotation& a) {
    // The property and value terms are made before the triple; a reification is added only when
    // the annotation is itself annotated.
    std::uint32_t p = annotation_property(a.property);
    std::uint32_t o = annotation_value(a.value);
    add(subject, p, o);
    if (!a.annotations.empty()) reify(subject, p, o, V::owl_Annotation, a.annotations);
  }
  void reify(std::uint32_t s, std::uint32_t p, std::uint32_t o, V type, const std::vector<Annotation>& anns) {
    // A new blank typed as `type` points at the source, property and target of the triple and
    // carries `anns`, which may reify further in turn.
    std::uint32_t r = blank();
    add(r, vocabulary(V::rdf_type), vocabulary(type));
    add(r, vocabulary(V::owl_annotatedSource), s);
    add(r, vocabulary(V::owl_annotatedProperty), p);
    add(r, vocabulary(V::owl_annotatedTarget), o);
    for (const auto& a : anns) annotation(r, a);
  }
  // The main triple of an axiom, reified when the axiom is annotated.
  void main(std::uint32_t s, std::uint32_t p, std::uint32_t o) {
    add(s, p, o);
    // Each main triple of an annotated axiom gets its own reification, so a pairwise axiom with
    // two triples gets two.
    if (!annotations_->empty()) reify(s, p, o, V::owl_Axiom, *annotations_);
  }
  // An axiom written as a node of its own: its annotations go on the node.
  std::uint32_t axiom_node(V type) {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(type));
    return b;
  }
  // Axioms written as nodes carry their annotations on the node itself, with no reification.
  void annotate_node(std::uint32_t node) {
    for (const auto& a : *annotations_) annotation(node, a);
  }

  // ---- axioms ---------------------------------------------------------------------------------------------------

  void axiom(const OntologyID&) {}
  void axiom(const DocIRI&) {}
  void axiom(const OntologyAnnotation&) {}
  void axiom(const Import&) {}

  void axiom(const DeclareClass& d) {
    // A class declaration sets the declared bit of kEquivalentClass, which keeps the owl:Class
    // typing off a declared class named in an equivalence.
    main(declared(iri(d.entity.iri), kEquivalentClass), vocabulary(V::rdf_type), vocabulary(V::owl_Class));
  }
  void axiom(const DeclareObjectProperty& d) {
    main(declared(object_property(d.entity), kObject), vocabulary(V::rdf_type), vocabulary(V::owl_ObjectProperty));
  }
  void axiom(const DeclareAnnotationProperty& d) {
    main(declared(annotation_property(d.entity), kAnnotation), vocabulary(V::rdf_type),
         vocabulary(V::owl_AnnotationProperty));
  }
  void axiom(const DeclareDataProperty& d) {
    main(declared(data_property(d.entity), kData), vocabulary(V::rdf_type), vocabulary(V::owl_DatatypeProperty));
  }
  void axiom(const DeclareNamedIndividual& d) {
    // Individuals take no use bits and are never typed by implied_declarations.
    main(iri(d.entity.iri), vocabulary(V::rdf_type), vocabulary(V::owl_NamedIndividual));
  }
  void axiom(const DeclareDatatype& d) {
    main(declared(datatype(d.entity), kDatatype), vocabulary(V::rdf_type), vocabulary(V::rdfs_Datatype));
  }

  void axiom(const SubClassOf& x) {
    main(class_expression(x.sub), vocabulary(V::rdfs_subClassOf), class_expression(x.sup));
  }

  // Pairs of consecutive members, one triple each.
  template <class T, class F>
  void pairwise(const std::vector<T>& items, V p, F&& term) {
    if (items.size() < 2) {  // no triple to write: what the component uses is typed all the same
      collect_uses(items, pending_uses_);
      collect_uses(*annotations_, pending_uses_);
      return;
    }
    // Consecutive members are chained: [A, B, C] gives A–B and B–C.
    for (std::size_t i = 0; i + 1 < items.size(); ++i) main(term(items[i]), vocabulary(p), term(items[i + 1]));
  }
  template <class T, class F>
  void nary(const std::vector<T>& items, V binary, V node_type, F&& term) {
    // Exactly two members give one binary triple; any other count, fewer than two included, gives
    // an axiom node with an owl:members list.
    if (items.size() == 2) {
      main(term(items[0]), vocabulary(binary), term(items[1]));
      return;
    }
    std::uint32_t b = axiom_node(node_type);
    add(b, vocabulary(V::owl_members), list(items, term));
    annotate_node(b);
  }

  void axiom(const EquivalentClasses& x) {
    pairwise(x.classes, V::owl_equivalentClass, [&](const ClassExpression& c) { return class_expression(c); });
    // Every named class of the axiom is noted for the owl:Class typing, resolved only after the
    // walk.
    for (const auto& operand : x.classes)
      if (const auto* named = std::get_if<Class>(&operand.v)) pending_uses_.emplace_back(&named->iri, kEquivalentClass);
  }
  void axiom(const DisjointClasses& x) {
    nary(x.classes, V::owl_disjointWith, V::owl_AllDisjointClasses,
         [&](const ClassExpression& c) { return class_expression(c); });
  }
  void axiom(const DisjointUnion& x) {
    // The named class is the subject and the disjoint classes an RDF list.
    main(iri(x.cls.iri), vocabulary(V::owl_disjointUnionOf), class_expression_list(x.classes));
  }

  void axiom(const SubObjectPropertyOf& x) {
    // A chain is written on the super-property: (sup owl:propertyChainAxiom list of chain
    // members).
    if (const auto* chain = std::get_if<ObjectPropertyChain>(&x.sub)) {
      main(object_property_expression(x.sup), vocabulary(V::owl_propertyChainAxiom),
           list(chain->properties, [&](const ObjectPropertyExpression& p) { return object_property_expression(p); }));
      return;
    }
    main(object_property_expression(std::get<ObjectPropertyExpression>(x.sub)), vocabulary(V::rdfs_subPropertyOf),
         object_property_expression(x.sup));
  }
  void axiom(const EquivalentObjectProperties& x) {
    pairwise(x.properties, V::owl_equivalentProperty,
             [&](const ObjectPropertyExpression& p) { return object_property_expression(p); });
  }
  void axiom(const DisjointObjectProperties& x) {
    nary(x.properties, V::owl_propertyDisjointWith, V::owl_AllDisjointProperties,
         [&](const ObjectPropertyExpression& p) { return object_property_expression(p); });
  }
  void axiom(const InverseObjectProperties& x) {
    main(object_property_expression(x.first), vocabulary(V::owl_inverseOf), object_property_expression(x.second));
  }
  void axiom(const ObjectPropertyDomain& x) {
    main(object_property_expression(x.property), vocabulary(V::rdfs_domain), class_expression(x.domain));
  }
  void axiom(const ObjectPropertyRange& x) {
    main(object_property_expression(x.property), vocabulary(V::rdfs_range), class_expression(x.range));
  }
  void characteristic(std::uint32_t p, V type) { main(p, vocabulary(V::rdf_type), vocabulary(type)); }
  void axiom(const FunctionalObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_FunctionalProperty);
  }
  void axiom(const InverseFunctionalObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_InverseFunctionalProperty);
  }
  void axiom(const ReflexiveObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_ReflexiveProperty);
  }
  void axiom(const IrreflexiveObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_IrreflexiveProperty);
  }
  void axiom(const SymmetricObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_SymmetricProperty);
  }
  void axiom(const AsymmetricObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_AsymmetricProperty);
  }
  void axiom(const TransitiveObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_TransitiveProperty);
  }

  void axiom(const SubDataPropertyOf& x) {
    main(data_property(x.sub), vocabulary(V::rdfs_subPropertyOf), data_property(x.sup));
  }
  void axiom(const EquivalentDataProperties& x) {
    pairwise(x.properties, V::owl_equivalentProperty, [&](const DataProperty& p) { return data_property(p); });
  }
  void axiom(const DisjointDataProperties& x) {
    nary(x.properties, V::owl_propertyDisjointWith, V::owl_AllDisjointProperties,
         [&](const DataProperty& p) { return data_property(p); });
  }
  void axiom(const DataPropertyDomain& x) {
    main(data_property(x.property), vocabulary(V::rdfs_domain), class_expression(x.domain));
  }
  void axiom(const DataPropertyRange& x) {
    main(data_property(x.property), vocabulary(V::rdfs_range), data_range(x.range));
  }
  void axiom(const FunctionalDataProperty& x) { characteristic(data_property(x.property), V::owl_FunctionalProperty); }
  void axiom(const DatatypeDefinition& x) {
    main(datatype(x.datatype), vocabulary(V::owl_equivalentClass), data_range(x.range));
  }

  void axiom(const HasKey& x) {
    std::vector<std::uint32_t> keys;
    // Key property terms are made before the class expression, so their blanks are numbered first.
    for (const auto& p : x.object_properties) keys.push_back(object_property_expression(p));
    for (const auto& p : x.data_properties) keys.push_back(data_property(p));
    std::uint32_t c = class_expression(x.cls);
    main(c, vocabulary(V::owl_hasKey), list(keys, [](std::uint32_t t) { return t; }));
  }

  void axiom(const SameIndividual& x) {
    pairwise(x.individuals, V::owl_sameAs, [&](const Individual& i) { return individual(i); });
  }
  void axiom(const DifferentIndividuals& x) {
    nary(x.individuals, V::owl_differentFrom, V::owl_AllDifferent, [&](const Individual& i) { return individual(i); });
  }
  void axiom(const ClassAssertion& x) {
    main(individual(x.individual), vocabulary(V::rdf_type), class_expression(x.cls));
  }
  void axiom(const ObjectPropertyAssertion& x) {
    // An inverse is written by swapping the individuals under the named property, with no
    // owl:inverseOf node.
    if (const auto* inv = std::get_if<ObjectInverseOf>(&x.property)) {
      main(individual(x.to), object_property(inv->property), individual(x.from));
      return;
    }
    main(individual(x.from), object_property_expression(x.property), individual(x.to));
  }
  void negative(std::uint32_t from, std::uint32_t p, V target, std::uint32_t to) {
    // The assertion node holds source, property and target, and the axiom's annotations.
    std::uint32_t b = axiom_node(V::owl_NegativePropertyAssertion);
    add(b, vocabulary(V::owl_sourceIndividual), from);
    add(b, vocabulary(V::owl_assertionProperty), p);
    add(b, vocabulary(target), to);
    annotate_node(b);
  }
  void axiom(const NegativeObjectPropertyAssertion& x) {
    negative(individual(x.from), object_property_expression(x.property), V::owl_targetIndividual, individual(x.to));
  }
  void axiom(const DataPropertyAssertion& x) { main(individual(x.from), data_property(x.property), literal(x.to)); }
  void axiom(const NegativeDataPropertyAssertion& x) {
    negative(individual(x.from), data_property(x.property), V::owl_targetValue, literal(x.to));
  }

  void axiom(const AnnotationAssertion& x) {
    // The subject is an IRI term or the blank node of an anonymous individual.
    std::uint32_t s = std::holds_alternative<Iri>(x.subject) ? iri(std::get<Iri>(x.subject))
                                                              : anonymous(std::get<AnonymousIndividual>(x.subject));
    main(s, annotation_property(x.property), annotation_value(x.value));
  }
  void axiom(const SubAnnotationPropertyOf& x) {
    main(annotation_property(x.sub), vocabulary(V::rdfs_subPropertyOf), annotation_property(x.sup));
  }
  void axiom(const AnnotationPropertyDomain& x) {
    main(annotation_property(x.property), vocabulary(V::rdfs_domain), iri(x.domain));
  }
  void axiom(const AnnotationPropertyRange& x) {
    main(annotation_property(x.property), vocabulary(V::rdfs_range), iri(x.range));
  }

  // ---- rules ----------------------------------------------------------------------------------------------------

  std::uint32_t variable(const Variable& x) {
    std::uint32_t t = iri(x.iri);
    // The swrl:Variable typing is written only at a variable's first use.
    if (variables_.insert(t).second) add(t, vocabulary(V::rdf_type), vocabulary(V::swrl_Variable));
    return t;
  }
  std::uint32_t individual_argument(const IArgument& a) {
    if (const auto* x = std::get_if<Variable>(&a)) return variable(*x);
    return individual(std::get<Individual>(a));
  }
  std::uint32_t data_argument(const DArgument& a) {
    if (const auto* x = std::get_if<Variable>(&a)) return variable(*x);
    return literal(std::get<Literal>(a));
  }
  std::uint32_t atom_node(V type) {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(type));
    return b;
  }
  std::uint32_t atom_of(const ClassAtom& a) {
    std::uint32_t b = atom_node(V::swrl_ClassAtom);
    add(b, vocabulary(V::swrl_classPredicate), class_expression(a.cls));
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.arg));
    return b;
  }
  std::uint32_t atom_of(const DataRangeAtom& a) {
    std::uint32_t b = atom_node(V::swrl_DataRangeAtom);
    add(b, vocabulary(V::swrl_dataRange), data_range(a.range));
    add(b, vocabulary(V::swrl_argument1), data_argument(a.arg));
    return b;
  }
  std::uint32_t atom_of(const ObjectPropertyAtom& a) {
    std::uint32_t b = atom_node(V::swrl_IndividualPropertyAtom);
    add(b, vocabulary(V::swrl_propertyPredicate), object_property_expression(a.property));
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.first));
    add(b, vocabulary(V::swrl_argument2), individual_argument(a.second));
    return b;
  }
  std::uint32_t atom_of(const DataPropertyAtom& a) {
    std::uint32_t b = atom_node(V::swrl_DatavaluedPropertyAtom);
    add(b, vocabulary(V::swrl_propertyPredicate), data_property(a.property));
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.first));
    add(b, vocabulary(V::swrl_argument2), data_argument(a.second));
    return b;
  }
  std::uint32_t atom_of(const BuiltInAtom& a) {
    std::uint32_t b = atom_node(V::swrl_BuiltinAtom);
    add(b, vocabulary(V::swrl_builtin), iri(a.predicate));
    add(b, vocabulary(V::swrl_arguments), list(a.args, [&](const DArgument& x) { return data_argument(x); }));
    return b;
  }
  std::uint32_t atom_of(const SameIndividualAtom& a) {
    std::uint32_t b = atom_node(V::swrl_SameIndividualAtom);
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.first));
    add(b, vocabulary(V::swrl_argument2), individual_argument(a.second));
    return b;
  }
  std::uint32_t atom_of(const DifferentIndividualsAtom& a) {
    std::uint32_t b = atom_node(V::swrl_DifferentIndividualsAtom);
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.first));
    add(b, vocabulary(V::swrl_argument2), individual_argument(a.second));
    return b;
  }
  std::uint32_t atoms(const std::vector<Atom>& items) {
    // Each atom becomes a blank node typed by its atom class; a rule body or head is an RDF list
    // of them.
    return list(items, [&](const Atom& a) { return std::visit([&](const auto& x) { return atom_of(x); }, a); });
  }
  void axiom(const Rule& r) {
    // An Imp node holds the body and head lists and the rule's annotations.
    std::uint32_t b = axiom_node(V::swrl_Imp);
    add(b, vocabulary(V::swrl_body), atoms(r.body));
    add(b, vocabulary(V::swrl_head), atoms(r.head));
    annotate_node(b);
  }
};

}  // namespace

RdfOutGraph map_owl_to_rdf(const ComponentIndex& index) {
  RdfOutGraph graph;
  std::size_t components = 0;
  // The total only sizes the Builder's reservations.
  for (const auto& group : index.by_kind) components += group.size();
  Builder builder(graph, components);
  // The order is required: header, begin_body, every component, then implied_declarations.
  builder.header(index);
  builder.begin_body();
  // Components go by kind in kind order, which with first-met numbering fixes every IRI and blank
  // number.
  for (std::size_t k = 0; k < component_kind_count; ++k)
    for (const auto& c : index.by_kind[k]) builder.component(c);
  builder.implied_declarations();
  return graph;
}

std::vector<rdf::RdfTriple> owl_to_rdf_triples(const ComponentIndex& index) {
  RdfOutGraph graph = map_owl_to_rdf(index);
  // Expands a numbered term by its kind tag into a text term.
  auto term = [&](std::uint32_t t) {
    std::uint32_t i = RdfOutGraph::index(t);
    switch (RdfOutGraph::kind(t)) {
      case RdfOutGraph::kIri: return rdf::RdfTerm::iri(std::string(graph.iris[i]));
      case RdfOutGraph::kBlank: {
        // Blank labels are "b" followed by the blank number, as in "b12".
        std::string label = "b";
        label += std::to_string(i);
        return rdf::RdfTerm::blank(std::move(label));
      }
      default: {
        const auto& l = graph.literals[i];
        // A language tag wins over a datatype; an untagged literal without a datatype becomes a
        // plain literal.
        if (!l.lang.empty()) return rdf::RdfTerm::lang_literal(std::string(l.text), std::string(l.lang));
        if (l.datatype.empty()) return rdf::RdfTerm::literal(std::string(l.text));
        return rdf::RdfTerm::literal(std::string(l.text), std::string(l.datatype));
      }
    }
  };
  std::vector<rdf::RdfTriple> out;
  out.reserve(graph.triples.size());
  for (const auto& t : graph.triples) out.push_back(rdf::RdfTriple{term(t.s), term(t.p), term(t.o)});
  return out;
}

}  // namespace owl2
