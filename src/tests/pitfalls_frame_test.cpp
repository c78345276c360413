// The scanner's frame: the helpers the checks share, the affected list, the gate, the summary and the JSON form.
#include <gtest/gtest.h>

#include "pitfalls/affected_list.hpp"
#include "pitfalls/catalogue.hpp"
#include "pitfalls/helpers.hpp"
#include "pitfalls/scan.hpp"
#include "pitfalls_support.hpp"

namespace tavoro {
namespace {

using testing::parse_ontology;

// Matching is by prefix and case-sensitive, so an upper-case scheme fails. The owl namespace
// without its '#' is not built in. The xml namespace matches with no separator, so namespacelang
// counts. An empty IRI is not built in.
TEST(PitfallHelpers, BuiltinIrisAreThoseUnderTheStandardNamespaces) {
  const struct {
    const char* iri;
    bool builtin;
  } cases[] = {
      {"http://www.w3.org/2002/07/owl#Thing", true},
      {"http://www.w3.org/2000/01/rdf-schema#label", true},
      {"http://www.w3.org/1999/02/22-rdf-syntax-ns#type", true},
      {"http://www.w3.org/2001/XMLSchema#string", true},
      {"http://www.w3.org/XML/1998/namespace", true},
      {"http://www.w3.org/XML/1998/namespacelang", true},  // the xml: namespace has no separator
      {"http://www.w3.org/2002/07/owl", false},
      {"HTTP://www.w3.org/2002/07/owl#Thing", false},
      {"http://e/Thing", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_builtin_iri(c.iri), c.builtin) << c.iri;
}

// The cut falls at the last '#' if there is one, even when a '/' follows it, as in a/b. With
// neither separator, as in urn:x:y, the whole IRI is both local name and namespace. A trailing
// separator leaves an empty local name.
TEST(PitfallHelpers, LocalNameAndNamespaceCutAtTheLastHashElseTheLastSlash) {
  const struct {
    const char* iri;
    const char* local;
    const char* ns;
  } cases[] = {
      {"http://e/o#A", "A", "http://e/o#"},
      {"http://e/o#a/b", "a/b", "http://e/o#"},
      {"http://e/path/B", "B", "http://e/path/"},
      {"http://e/o#", "", "http://e/o#"},
      {"http://e/", "", "http://e/"},
      {"urn:x:y", "urn:x:y", "urn:x:y"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(local_name(c.iri), c.local) << c.iri;
    EXPECT_EQ(namespace_of(c.iri), c.ns) << c.iri;
  }
}

// A lower-to-upper change starts a word, and each capital in a run becomes a word of its own:
// URLPath gives u, r, l, path. Underscores, hyphens and spaces separate words and are dropped.
// Digits stay with the letters before them. Every word is lower-cased, including Greek.
TEST(PitfallHelpers, SplitIdentifierWords) {
  using W = std::vector<std::string>;
  const struct {
    const char* text;
    W words;
  } cases[] = {
      {"hasPartOf", {"has", "part", "of"}},
      {"URLPath", {"u", "r", "l", "path"}},
      {"is_a", {"is", "a"}},
      {"Cheese-And_Wine", {"cheese", "and", "wine"}},
      {"ABC", {"a", "b", "c"}},
      {"", {}},
      {"__a--b  c", {"a", "b", "c"}},
      {"x1Y2", {"x1", "y2"}},
      {"caféÉclair", {"café", "éclair"}},  // É is upper case from U+00C0 up
      {"ΑλφαΒήτα", {"αλφα", "βήτα"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_identifier_words(c.text), c.words) << c.text;
}

// Letters and digits are kept and lower-cased, and everything else is dropped: Has_Part-1 gives
// haspart1. ß stays as it is, and a string of only underscores gives an empty result.
TEST(PitfallHelpers, NormalizeNameKeepsLowerCasedLettersAndDigits) {
  const struct {
    const char* text;
    const char* normal;
  } cases[] = {
      {"Has_Part-1", "haspart1"},
      {"has part", "haspart"},
      {"___", ""},
      {"ÉTÉ", "été"},
      {"Straße", "straße"},
      {"x\u00B7y", "xy"},  // middle dot is neither alphabetic nor numeric
      {"\u00AAb", "\u00AAb"},  // feminine ordinal indicator is alphabetic
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_name(c.text), c.normal) << c.text;
}

// A appears twice, once as an operand and once as the filler of the exact cardinality. Property
// names, the individual i, xsd:string and restrictions with no class filler add nothing, but
// owl:Thing is kept.
TEST(PitfallHelpers, NamedClassesOfWalksOperandsAndObjectFillersOnly) {
  const auto components = parse_ontology(
      "SubClassOf(:X ObjectIntersectionOf(:A ObjectUnionOf(:B owl:Thing) ObjectComplementOf(:C)"
      " ObjectSomeValuesFrom(:p :D) ObjectAllValuesFrom(:p :E) ObjectMinCardinality(1 :p :F)"
      " ObjectMaxCardinality(1 :p) ObjectExactCardinality(2 ObjectInverseOf(:p) :A)"
      " ObjectHasValue(:p :i) ObjectHasSelf(:p) ObjectOneOf(:i) DataSomeValuesFrom(:d xsd:string)))");
  for (const auto& c : components) {
    const auto* sub = std::get_if<owl2::SubClassOf>(&c.component);
    if (sub == nullptr) continue;
    auto named = named_classes_of(sub->sup);
    std::vector<std::string> got(named.begin(), named.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"http://e/A", "http://e/A", "http://e/B", "http://e/C", "http://e/D",
                                             "http://e/E", "http://e/F", "http://www.w3.org/2002/07/owl#Thing"}));
    // Sub comes before sup, which is why X is first.
    const owl2::ClassExpression both[] = {sub->sub, sub->sup};
    EXPECT_EQ(collect_named_classes(both).size(), 8u);  // X, A twice, B to F; owl:Thing removed
    EXPECT_EQ(collect_named_classes(both).front(), "http://e/X");
  }
}

// Only rdfs:label and rdfs:comment with literal values on IRI subjects are kept, as lexical values
// without language tag or datatype. The IRI-valued label of B, the blank-node subject and the
// custom property are dropped.
TEST(PitfallHelpers, LabelsAndCommentsTakeLiteralValuesOfIriSubjects) {
  const auto components = parse_ontology(
      "AnnotationAssertion(rdfs:label :A \"a\")\n"
      "AnnotationAssertion(rdfs:label :A \"alpha\"@en)\n"
      "AnnotationAssertion(rdfs:comment :A \"typed\"^^xsd:string)\n"
      "AnnotationAssertion(rdfs:label :B :SomeIri)\n"
      "AnnotationAssertion(rdfs:label _:x \"blank\")\n"
      "AnnotationAssertion(:myLabel :C \"other property\")");
  const auto maps = collect_labels_and_comments(components);
  ASSERT_EQ(maps.labels.size(), 1u);
  auto labels = maps.labels.at("http://e/A");
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string_view>{"a", "alpha"}));
  ASSERT_EQ(maps.comments.size(), 1u);
  EXPECT_EQ(maps.comments.at("http://e/A"), (std::vector<std::string_view>{"typed"}));
}

// The domain given on ObjectInverseOf(:p) is filed under p together with A, and owl:Thing is kept.
// q's range names no class but its entry is present. The data property's domain is not in the map.
TEST(PitfallHelpers, DomainsAndRangesKeepEmptyEntriesAndFoldInverses) {
  const auto components = parse_ontology(
      "ObjectPropertyDomain(:p :A)\n"
      "ObjectPropertyDomain(ObjectInverseOf(:p) ObjectIntersectionOf(:B owl:Thing))\n"
      "ObjectPropertyRange(:q ObjectHasValue(:p :i))\n"
      "DataPropertyDomain(:d :A)");
  const auto maps = collect_property_domains_ranges(components);
  ASSERT_EQ(maps.domains.size(), 1u);
  auto domains = maps.domains.at("http://e/p");
  std::sort(domains.begin(), domains.end());
  EXPECT_EQ(domains, (std::vector<std::string_view>{"http://e/A", "http://e/B", "http://www.w3.org/2002/07/owl#Thing"}));
  ASSERT_EQ(maps.ranges.size(), 1u);
  EXPECT_TRUE(maps.ranges.at("http://e/q").empty());  // present, with no class
}

// A built-in IRI is never undeclared, even when absent from the set. collect_filtered_iris works
// over set members and map keys alike. Set order is not fixed, so the first result is sorted; the
// map has a single qualifying key.
TEST(PitfallHelpers, SetPredicatesAndFilteredCollection) {
  const IriSet first{"a", "b", "c"};
  const IriSet second{"b", "http://www.w3.org/2002/07/owl#Thing"};
  EXPECT_TRUE(is_undeclared_non_builtin("z", first));
  EXPECT_FALSE(is_undeclared_non_builtin("a", first));
  EXPECT_FALSE(is_undeclared_non_builtin("http://www.w3.org/2002/07/owl#Nothing", first));
  EXPECT_TRUE(is_in_neither_set("z", first, second));
  EXPECT_FALSE(is_in_neither_set("b", first, second));
  EXPECT_TRUE(is_in_first_only("a", first, second));
  EXPECT_FALSE(is_in_first_only("b", first, second));

  auto only_first = collect_filtered_iris(first, [&](std::string_view iri) { return is_in_first_only(iri, first, second); });
  std::sort(only_first.begin(), only_first.end());
  EXPECT_EQ(only_first, (std::vector<std::string_view>{"a", "c"}));
  const IriMap<int> map{{"k1", 1}, {"b", 2}};
  auto keys = collect_filtered_iris(map, [&](std::string_view iri) { return !second.contains(iri); });
  EXPECT_EQ(keys, (std::vector<std::string_view>{"k1"}));
}

// The loop adds x0 to x2499 once each, because i % 2500 repeats in the second half. With b, a and
// the repeated a that gives 2503 items. The first four show add_unique and add keep insertion
// order. The early names must still be found after growth and after the move. take() empties the
// list and its lookup.
TEST(AffectedList, AddUniqueSkipsRepeatsAndAddKeepsThem) {
  AffectedList list;
  EXPECT_TRUE(list.add_unique("b"));
  EXPECT_TRUE(list.add_unique("a"));
  EXPECT_FALSE(list.add_unique("b"));
  list.add("a");
  // Enough appends that the storage grows many times; lookups must still see the early ones.
  for (int i = 0; i < 5000; ++i) list.add_unique("x" + std::to_string(i % 2500));
  EXPECT_FALSE(list.add_unique("x0"));
  EXPECT_FALSE(list.add_unique(std::string("a")));
  AffectedList moved = std::move(list);
  EXPECT_FALSE(moved.add_unique("x2499"));
  const auto items = moved.take();
  ASSERT_EQ(items.size(), 2503u);
  EXPECT_EQ((std::vector<std::string>(items.begin(), items.begin() + 4)), (std::vector<std::string>{"b", "a", "a", "x0"}));
  EXPECT_TRUE(moved.empty());
  EXPECT_TRUE(moved.add_unique("b"));  // a taken list starts afresh
}

// No set means every check runs, and an empty set means none. Ids match whole and
// case-sensitively, so P08-A does not select P08 and p10 does not select P10.
TEST(PitfallScan, GateMatchesTheThreeCharacterIdExactly) {
  const std::optional<PitfallIdSet> absent;
  const std::optional<PitfallIdSet> some = PitfallIdSet{"P02", "P08-A", "p10", ""};
  const std::optional<PitfallIdSet> none = PitfallIdSet{};
  EXPECT_TRUE(check_requested(absent, "P41"));
  EXPECT_TRUE(check_requested(some, "P02"));
  EXPECT_FALSE(check_requested(some, "P08"));  // a variant id selects nothing
  EXPECT_FALSE(check_requested(some, "P10"));  // the gate is case-sensitive; the caller upper-cases
  EXPECT_FALSE(check_requested(none, "P02"));
}

// There are 31 gates in a fixed order. Each needs a catalogue row under its own id or with an -A
// or -Y suffix, as P13 has P13-Y.
TEST(PitfallScan, FixedOrderHasThirtyOneGatesEachWithACatalogueRow) {
  const auto checks = pitfall_checks();
  ASSERT_EQ(checks.size(), 31u);
  const char* order[] = {"P02", "P03", "P04", "P05", "P06", "P07", "P08", "P10", "P11", "P12", "P13",
                         "P19", "P20", "P21", "P22", "P24", "P25", "P26", "P27", "P28", "P29", "P30",
                         "P31", "P32", "P33", "P34", "P35", "P36", "P38", "P39", "P41"};
  for (std::size_t i = 0; i < checks.size(); ++i) {
    EXPECT_EQ(checks[i].gate_id, order[i]);
    const bool has_row = find_catalogue_entry(checks[i].gate_id) != nullptr ||
                         find_catalogue_entry(std::string(checks[i].gate_id) + "-A") != nullptr ||
                         find_catalogue_entry(std::string(checks[i].gate_id) + "-Y") != nullptr;
    EXPECT_TRUE(has_row) << checks[i].gate_id;
  }
}

// Classes count 2 because A's two declaration components each count and owl:Thing does not. Object
// properties count 1 without owl:topObjectProperty, and data properties count 2. Individuals and
// annotation properties are not counted. The counts are the same whether all checks or none are
// requested, and zero for an empty set.
TEST(PitfallScan, SummaryCountsNonBuiltinDeclarationComponentsWhicheverChecksRun) {
  const auto components = parse_ontology(
      "Declaration(Class(:A))\n"
      "Declaration(Annotation(rdfs:comment \"again\") Class(:A))\n"  // a second component for the same IRI
      "Declaration(Class(owl:Thing))\n"
      "Declaration(ObjectProperty(:p))\n"
      "Declaration(ObjectProperty(owl:topObjectProperty))\n"
      "Declaration(DataProperty(:d))\n"
      "Declaration(DataProperty(:e))\n"
      "Declaration(NamedIndividual(:i))\n"
      "Declaration(AnnotationProperty(:ap))");
  for (const auto& requested : {std::optional<PitfallIdSet>{}, std::optional<PitfallIdSet>{PitfallIdSet{}}}) {
    const auto report = scan_pitfalls(components, requested);
    EXPECT_EQ(report.summary.num_classes, 2u);
    EXPECT_EQ(report.summary.num_object_properties, 1u);
    EXPECT_EQ(report.summary.num_data_properties, 2u);
  }
  const auto empty = scan_pitfalls(owl2::ComponentSet{}, std::nullopt);
  EXPECT_EQ(empty.summary.num_classes + empty.summary.num_object_properties + empty.summary.num_data_properties, 0u);
}

// Summary fields serialise in the order they are set, and an empty pitfall list prints as [].
// After appending, P10 stays first. P04's elements keep their given order, b before a, with a
// count of 2. P10's empty list prints inline as [].
TEST(PitfallReportJson, KeysInReportOrderAndEmptyListsAsBrackets) {
  PitfallReport report;
  report.summary = {3, 2, 1, 0};
  EXPECT_EQ(serialize_pitfall_report(report).dump(2),
            "{\n"
            "  \"summary\": {\n"
            "    \"num_classes\": 3,\n"
            "    \"num_object_properties\": 2,\n"
            "    \"num_data_properties\": 1,\n"
            "    \"total_pitfall_instances\": 0\n"
            "  },\n"
            "  \"pitfalls\": []\n"
            "}");
  append_records(report, {make_record("P10", {}), make_record("P04", {"http://e/b", "http://e/a"})});
  const auto json = serialize_pitfall_report(report);
  const auto& record = json["pitfalls"][1];
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "description", "importance", "affected_elements",
                                            "num_affected_elements"}));
  EXPECT_EQ(record["affected_elements"].dump(), R"(["http://e/b","http://e/a"])");
  EXPECT_EQ(record["num_affected_elements"].dump(), "2");
  EXPECT_EQ(json["pitfalls"][0]["id"], "P10");
  EXPECT_NE(json.dump(2).find("\"affected_elements\": [],"), std::string::npos);
}

}  // namespace
}  // namespace tavoro
