// The class definition checks: recursive definitions, undeclared equivalent classes (also against a literal
// pairwise reading of the rule), wrong equivalent classes and classes sharing a label.
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"
#include "pitfalls_check_rows.hpp"
#include "unicode/trim.hpp"

namespace tavoro {
namespace {

using testing::CheckRow;
using testing::expect_check_rows;
// The last field of a row is either the expected affected names or none, for rows where the check
// should find nothing.
constexpr auto none = std::nullopt;

// Each declaration ends in a space, so the result joins directly with label() or axiom text;
// declare({":A", ":B"}) gives "Declaration(Class(:A)) Declaration(Class(:B)) ".
std::string declare(std::initializer_list<std::string_view> classes) {
  std::string text;
  for (auto c : classes) text += "Declaration(Class(" + std::string(c) + ")) ";
  return text;
}
// The text goes between the quotes unescaped, so it must not contain a double quote; the trailing
// space lets calls be joined.
std::string label(std::string_view cls, std::string_view text) {
  return "AnnotationAssertion(rdfs:label " + std::string(cls) + " \"" + std::string(text) + "\") ";
}

// A class is reported when it occurs anywhere in its own superclass expression, even inside a
// nested complement, and only once across several axioms. A named individual in ObjectHasValue, a
// complex sub-class and owl:Thing do not count.
TEST(PitfallsDefinitions, RecursiveDefinitions) {
  const auto f = check_recursive_definitions;
  expect_check_rows({
      {"in an existential filler", f, "P24", "SubClassOf(:A ObjectSomeValuesFrom(:p :A))", {{"A"}}},
      {"in a nested complement", f, "P24", "SubClassOf(:A ObjectIntersectionOf(:B ObjectComplementOf(:A)))",
       {{"A"}}},
      {"its own superclass, listed once", f, "P24",
       "SubClassOf(:A :A) SubClassOf(:A ObjectAllValuesFrom(:p :A))", {{"A"}}},
      {"a value restriction", f, "P24", "SubClassOf(:A ObjectHasValue(:p :x))", none},
      {"a complex sub-class", f, "P24", "SubClassOf(ObjectIntersectionOf(:A :B) :A)", none},
      {"other classes only", f, "P24", "SubClassOf(:A ObjectSomeValuesFrom(:p :B))", none},
      {"a built-in sub-class", f, "P24", "SubClassOf(owl:Thing ObjectSomeValuesFrom(:p owl:Thing))", none},
  });
}

// The fixtures of the P30 table; each is also compared with the pairwise reading below.
const std::vector<CheckRow>& undeclared_equivalent_cases() {
  // The static table is built on the first call and shared by the row test and the pairwise
  // agreement test below.
  const auto f = check_undeclared_equivalent_classes;
  // Name matches compare normalised local names, so Has_Part and hasPart both become haspart.
  // Label matches need just one pair of labels to agree. A name is never compared with a label.
  // Classes outside the default prefix are given as full IRIs.
  static const std::vector<CheckRow> cases = {
      {"names equal apart from case", f, "P30", declare({":Dog", "<http://y.org/dog>"}), {{"Dog", "http://y.org/dog"}}},
      {"declared equivalent", f, "P30",
       declare({":Dog", "<http://y.org/dog>"}) + "EquivalentClasses(:Dog <http://y.org/dog>)", none},
      {"declared equivalent inside a definition", f, "P30",
       declare({":Dog", "<http://y.org/dog>"}) +
           "EquivalentClasses(:Dog ObjectIntersectionOf(<http://y.org/dog> :Animal))",
       none},
      {"names equal once normalised", f, "P30", declare({":Has_Part", "<http://y.org/hasPart>"}),
       {{"Has_Part", "http://y.org/hasPart"}}},
      {"empty local names never match by name", f, "P30", declare({"<http://y.org/a#>", "<http://z.org/b#>"}), none},
      {"but by label", f, "P30",
       declare({"<http://y.org/a#>", "<http://z.org/b#>"}) + label("<http://y.org/a#>", "Thing") +
           label("<http://z.org/b#>", "thing"),
       {{"http://y.org/a#", "http://z.org/b#"}}},
      {"labels equal once normalised", f, "P30", declare({":A", ":B"}) + label(":A", "Colour") + label(":B", "colour"),
       {{"A", "B"}}},
      {"different labels", f, "P30", declare({":A", ":B"}) + label(":A", "Colour") + label(":B", "Color"), none},
      {"one of several labels", f, "P30",
       declare({":A", ":B"}) + label(":A", "Hue") + label(":A", "Colour") + label(":B", "tint") +
           label(":B", "colour!"),
       {{"A", "B"}}},
      {"labels of punctuation", f, "P30", declare({":A", ":B"}) + label(":A", "---") + label(":B", "..."),
       {{"A", "B"}}},
      // Whichever class comes first, a blank label matches nothing.
      {"a blank label and one of punctuation", f, "P30",
       declare({":A", ":B"}) + label(":A", "  ") + label(":B", "---"), none},
      {"a class declared twice", f, "P30",
       "Declaration(Class(:Dog)) Declaration(Annotation(rdfs:comment \"again\") Class(:Dog)) " + label(":Dog", "dog"),
       none},
      {"labels of undeclared classes", f, "P30", declare({":A"}) + label(":A", "Dog") + label(":B", "dog"), none},
      {"built-in classes", f, "P30", declare({"owl:Thing", ":thing"}), none},
      {"three, one pair declared", f, "P30",
       declare({":Dog", "<http://y.org/dog>", "<http://z.org/DOG>"}) + "EquivalentClasses(:Dog <http://y.org/dog>)",
       {{"Dog", "http://y.org/dog", "http://z.org/DOG"}}},
      // Dog is declared equivalent to both others, which are not equivalent to each other.
      {"three, one equivalent to both", f, "P30",
       declare({":Dog", "<http://y.org/dog>", "<http://z.org/dog>"}) +
           "EquivalentClasses(:Dog <http://y.org/dog>) EquivalentClasses(:Dog <http://z.org/dog>)",
       {{"http://y.org/dog", "http://z.org/dog"}}},
      {"by name and by label", f, "P30",
       declare({":Dog", "<http://y.org/dog>", ":Cat", ":Feline"}) + label(":Cat", "cat") + label(":Feline", "CAT"),
       {{"Dog", "http://y.org/dog", "Cat", "Feline"}}},
      {"a name equal to a label does not match", f, "P30", declare({":Dog", ":Hound"}) + label(":Hound", "dog"),
       none},
  };
  return cases;
}

// Runs the shared P30 table through the usual row comparison.
TEST(PitfallsDefinitions, UndeclaredEquivalentClasses) { expect_check_rows(undeclared_equivalent_cases()); }

// The rule read literally: every pair of distinct declared classes, in list order.
std::vector<std::string> pairwise_undeclared_equivalent_classes(const owl2::ComponentSet& components) {
  // Labels are keyed by class IRI; only labels of declared classes are looked up below.
  const auto annotations = collect_labels_and_comments(components);
  // Classes keep their first-declaration order, and the linear find drops repeats; without that, a
  // class declared twice would be paired with itself and match its own name.
  std::vector<std::string> classes;
  // Both orders of each pair are stored, so the lookup by (ci, cj) works whichever class was
  // declared first.
  std::set<std::pair<std::string, std::string>> equivalent;
  for (const auto& ac : components) {
    if (const auto* d = std::get_if<owl2::DeclareClass>(&ac.component)) {
      const std::string iri(d->entity.iri.str());
      // Skipping built-ins matches the built-in classes row, where owl:Thing and :thing would
      // otherwise match as thing.
      if (!is_builtin_iri(iri) && std::find(classes.begin(), classes.end(), iri) == classes.end()) {
        classes.push_back(iri);
      }
    } else if (const auto* e = std::get_if<owl2::EquivalentClasses>(&ac.component)) {
      // The named classes include those inside a definition, so Dog equivalent to an intersection
      // containing y.org/dog counts as declared equivalent.
      const auto named = collect_named_classes(e->classes);
      // Every pair in one axiom is recorded; three operands give three pairs and six entries.
      for (std::size_t i = 0; i < named.size(); ++i) {
        for (std::size_t j = i + 1; j < named.size(); ++j) {
          equivalent.emplace(std::string(named[i]), std::string(named[j]));
          equivalent.emplace(std::string(named[j]), std::string(named[i]));
        }
      }
    }
  }
  // A label that trims to nothing matches no other label, while a label of punctuation still takes
  // part.
  auto blank = [](std::string_view text) { return unicode::trim_white_space(text).empty(); };
  std::set<std::string> affected;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    for (std::size_t j = i + 1; j < classes.size(); ++j) {
      const std::string& ci = classes[i];
      const std::string& cj = classes[j];
      // Only a directly declared pair is skipped; equivalence is not followed transitively, so in
      // the three-one-equivalent-to-both row the two non-Dog classes still pair.
      if (equivalent.contains({ci, cj})) continue;
      const std::string ni = normalize_name(local_name(ci));
      // An empty normalised name never matches; an IRI ending in '#' has an empty local name, so
      // it can only match by label.
      bool match = !ni.empty() && ni == normalize_name(local_name(cj));
      const auto li = annotations.labels.find(ci);
      const auto lj = annotations.labels.find(cj);
      // Labels are compared only when the names did not match and both classes have labels. Every
      // label of one class is tried against every label of the other: "Colour" and "colour!" both
      // give colour. Two punctuation labels both normalise to an empty string and still match,
      // because only blank labels are excluded.
      if (!match && li != annotations.labels.end() && lj != annotations.labels.end()) {
        for (const auto& a : li->second) {
          for (const auto& b : lj->second) {
            if (!blank(a) && !blank(b) && normalize_name(a) == normalize_name(b)) match = true;
          }
        }
      }
      // Both classes of a matching pair are affected; the set removes repeats and keeps the names
      // sorted.
      if (match) {
        affected.insert(ci);
        affected.insert(cj);
      }
    }
  }
  // The result is sorted, the same shape as the grouped output of the real check.
  return {affected.begin(), affected.end()};
}

// The ontology with look-alikes of its classes in another namespace: every class gets a twin with its local name,
// every third twin declared equivalent to it, and every second labelled class a twin carrying its first label.
owl2::ComponentSet with_twins(const owl2::ComponentSet& components) {
  // The input set is cloned, so the corpus ontology passed in is left as loaded.
  owl2::ComponentSet out = owl2::clone_component_set(components);
  owl2::IriCache cache;
  const auto annotations = collect_labels_and_comments(components);
  std::vector<std::string> classes;
  for (const auto& ac : components) {
    if (const auto* d = std::get_if<owl2::DeclareClass>(&ac.component)) classes.emplace_back(d->entity.iri.str());
  }
  // Sorting makes the every-third and every-second choices below independent of the order of the
  // components.
  std::sort(classes.begin(), classes.end());
  // Each twin is declared with no annotations, and its class is returned for use in the axioms
  // below.
  auto declare = [&](const std::string& iri) {
    owl2::Class c{owl2::make_iri(cache, iri)};
    owl2::insert_component(out, {owl2::DeclareClass{c}, {}});
    return c;
  };
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const owl2::Class original{owl2::make_iri(cache, classes[i])};
    // The twin keeps the original's local name, so the two match by name unless they are declared
    // equivalent below.
    const owl2::Class twin = declare("http://twin.org/" + std::string(local_name(classes[i])));
    // Twins at indices 0, 3, 6 and so on are declared equivalent to their originals, so those
    // pairs are skipped by the pairwise rule.
    if (i % 3 == 0) {
      owl2::EquivalentClasses axiom{{owl2::class_expr(original), owl2::class_expr(twin)}};
      owl2::insert_component(out, {std::move(axiom), {}});
    }
    const auto labels = annotations.labels.find(classes[i]);
    // Classes at even indices that have labels get a second twin, labelled with a space before the
    // first label; normalisation drops that space, so it matches the original by label.
    if (i % 2 == 0 && labels != annotations.labels.end()) {
      const owl2::Class labelled = declare("http://twin.org/labelled/" + std::to_string(i));
      owl2::AnnotationAssertion axiom{labelled.iri, owl2::AnnotationProperty{owl2::make_iri(cache, kRdfsLabel)},
                                      owl2::Literal{" " + std::string(labels->second.front()), "", std::nullopt}};
      owl2::insert_component(out, {std::move(axiom), {}});
    }
  }
  return out;
}

// The real check's P30 record is turned into a sorted list of names, or an empty list when there
// is no record, which is the same shape the pairwise function returns.
TEST(PitfallsDefinitions, UndeclaredEquivalentClassesAgreeWithPairwiseRule) {
  auto grouped = [](const owl2::ComponentSet& set) {
    return testing::sorted_affected(check_undeclared_equivalent_classes(set), "P30")
        .value_or(std::vector<std::string>{});
  };
  // Every fixture of the table must agree with the literal reading.
  for (const auto& c : undeclared_equivalent_cases()) {
    const auto set = testing::fixture(c.axioms);
    EXPECT_EQ(grouped(set), pairwise_undeclared_equivalent_classes(set)) << c.name;
  }
  // Each corpus ontology is compared both as loaded and with twins.
  for (const char* name : {"pizza.owl", "bfo-core.owl", "ro-edit.owl"}) {
    const auto set = testing::corpus_ontology(name);
    EXPECT_EQ(grouped(set), pairwise_undeclared_equivalent_classes(set)) << name;
    const auto twins = with_twins(set);
    const auto expected = pairwise_undeclared_equivalent_classes(twins);
    EXPECT_EQ(grouped(twins), expected) << name << " with twins";
    // At least ten affected classes with twins show that the comparison above found real matches.
    EXPECT_GE(expected.size(), 10u) << name << " with twins";
  }
}

// A pair is reported when one lower-cased local name contains the other, as dog inside hotdog or
// car inside sportscar. A two-byte name such as Ox is not enough, and equal names are not
// reported. With three operands only the containing pair is listed.
TEST(PitfallsDefinitions, WrongEquivalentClasses) {
  const auto f = check_wrong_equivalent_classes;
  expect_check_rows({
      {"one name inside the other", f, "P31", "EquivalentClasses(:Dog :HotDog)", {{"Dog", "HotDog"}}},
      {"unrelated names", f, "P31", "EquivalentClasses(:Car :Automobile)", none},
      {"a name of two bytes", f, "P31", "EquivalentClasses(:Ox :Oxen)", none},
      {"equal after lower-casing", f, "P31", "EquivalentClasses(:Dog <http://y.org/dog>)", none},
      {"upper-case letters ignored", f, "P31", "EquivalentClasses(:CAR :SportsCar)", {{"CAR", "SportsCar"}}},
      {"three operands", f, "P31", "EquivalentClasses(:Dog :HotDog :Cat)", {{"Dog", "HotDog"}}},
      // Only operands that are named classes are paired, not the classes inside a definition.
      {"a class inside a definition", f, "P31", "EquivalentClasses(:Dog ObjectIntersectionOf(:HotDog :Food))",
       none},
      {"a built-in operand", f, "P31", "EquivalentClasses(owl:Thing :ThingLike)", none},
  });
}

// Labels match apart from case, including non-ASCII case, and surrounding blanks. A class is never
// paired with itself. A declared-equivalent pair is skipped, but a third class still pairs with
// both. hot-dog and hot dog differ, so labels are not reduced with normalize_name, which would
// turn both into hotdog.
TEST(PitfallsDefinitions, ClassesWithTheSameLabel) {
  const auto f = check_classes_with_same_label;
  expect_check_rows({
      {"same label apart from case and blanks", f, "P32",
       declare({":A", ":B"}) + label(":A", "Dog") + label(":B", " dog "), {{"A", "B"}}},
      {"declared equivalent", f, "P32",
       declare({":A", ":B"}) + label(":A", "Dog") + label(":B", "dog") + "EquivalentClasses(:A :B)", none},
      {"non-ASCII case", f, "P32", declare({":A", ":B"}) + label(":A", "\u00dcBER") + label(":B", "\u00fcber"),
       {{"A", "B"}}},
      {"one class, two such labels", f, "P32",
       declare({":A"}) + "AnnotationAssertion(rdfs:label :A \"Dog\"@en) AnnotationAssertion(rdfs:label :A \"dog\"@de)",
       none},
      {"three, one pair declared", f, "P32",
       declare({":A", ":B", ":C"}) + label(":A", "dog") + label(":B", "dog") + label(":C", "dog") +
           "EquivalentClasses(:A :B)",
       {{"A", "B", "C"}}},
      {"all declared equivalent", f, "P32",
       declare({":A", ":B", ":C"}) + label(":A", "dog") + label(":B", "dog") + label(":C", "dog") +
           "EquivalentClasses(:A :B :C)",
       none},
      {"blank labels", f, "P32", declare({":A", ":B"}) + label(":A", "  ") + label(":B", "  "), none},
      {"an undeclared class", f, "P32", declare({":A"}) + label(":A", "Dog") + label(":B", "Dog"), none},
      {"normalised but not equal", f, "P32", declare({":A", ":B"}) + label(":A", "hot-dog") + label(":B", "hot dog"),
       none},
  });
}

}  // namespace
}  // namespace tavoro
