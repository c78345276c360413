// The naming and annotation text checks: misused labels and comments, catch-all classes, mixed naming styles.
#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls_check_rows.hpp"

namespace tavoro {
namespace {

using testing::expect_check_rows;
// `none` is the expected value for a row in which the check makes no record.
constexpr auto none = std::nullopt;

// A declared class :C with the given label and comment assertions.
std::string annotated_class(std::string_view annotations) {
  // The class declaration comes first; callers append annotation text built by label and comment.
  return "Declaration(Class(:C)) " + std::string(annotations);
}
// Each helper ends in a space so its output can be concatenated. The text goes between quotes
// unescaped, so it must not contain a double quote.
std::string label(std::string_view text) { return "AnnotationAssertion(rdfs:label :C \"" + std::string(text) + "\") "; }
std::string comment(std::string_view text) {
  return "AnnotationAssertion(rdfs:comment :C \"" + std::string(text) + "\") ";
}

// P20 pairs each rdfs:label with each rdfs:comment of a declared class or property. It reports the
// entity once if any pair is equal apart from ASCII case and surrounding blanks, if the label has
// more words than the comment, or if the label is blank or the comment is empty. An entity with
// labels only or comments only is not judged.
TEST(PitfallsNamingText, MisusedAnnotations) {
  const auto f = check_misused_annotations;
  // "Über" and "über" are one word each, so their equal word counts give no record. U+3000 splits
  // "brown dog" into two words against the single word "animal", so that case fires.
  expect_check_rows({
      {"equal apart from ASCII case", f, "P20", annotated_class(label("Dog") + comment("dog")), {{"C"}}},
      {"equal apart from blanks around", f, "P20", annotated_class(label(" Dog") + comment("dog\t")), {{"C"}}},
      // Only A to Z fold; the one-word texts are then judged by their word counts.
      {"non-ASCII case differs", f, "P20", annotated_class(label("Über") + comment("über")), none},
      {"label longer than comment", f, "P20", annotated_class(label("A big brown dog") + comment("Dog")), {{"C"}}},
      {"comment longer than label", f, "P20", annotated_class(label("Dog") + comment("A faithful animal")), none},
      {"as many words", f, "P20", annotated_class(label("brown dog") + comment("faithful animal")), none},
      {"words split by non-ASCII white space", f, "P20",
       annotated_class(label("brown\u3000dog") + comment("animal")), {{"C"}}},
      {"a blank label", f, "P20", annotated_class(label("  ") + comment("A dog")), {{"C"}}},
      {"an empty comment", f, "P20", annotated_class(label("Dog") + comment("")), {{"C"}}},
      {"labels only", f, "P20", annotated_class(label("Dog") + label("")), none},
      {"comments only", f, "P20", annotated_class(comment("") + comment("A dog")), none},
      {"not declared", f, "P20", label("Dog") + comment("dog"), none},
      {"one misused pair of four, listed once", f, "P20",
       annotated_class(label("Dog") + label("Hound") + comment("A dog") + comment("hound")), {{"C"}}},
      {"properties too", f, "P20",
       "Declaration(ObjectProperty(:p)) Declaration(DataProperty(:d)) "
       "AnnotationAssertion(rdfs:label :p \"part\") AnnotationAssertion(rdfs:comment :p \"Part\") "
       "AnnotationAssertion(rdfs:label :d \"two words\") AnnotationAssertion(rdfs:comment :d \"one\")",
       {{"p", "d"}}},
      {"individuals are not looked at", f, "P20",
       "Declaration(NamedIndividual(:C)) " + label("Dog") + comment("dog"), none},
  });
}

// P21 reports declared classes whose local name has "Other", "Misc" or "Miscellanea" as a whole
// word, once per declaration. "Mother", "Others", "Miscellaneousness" and the all-capital "MISC"
// are not reported.
TEST(PitfallsNamingText, CatchAllClasses) {
  const auto f = check_miscellaneous_classes;
  // This builds one default-namespace class declaration per name, separated by spaces.
  auto classes = [](std::initializer_list<std::string_view> names) {
    std::string text;
    for (auto n : names) text += "Declaration(Class(:" + std::string(n) + ")) ";
    return text;
  };
  expect_check_rows({
      {"catch-all words", f, "P21", classes({"OtherThing", "MiscItems", "misc_stuff", "thing-other", "Miscellanea"}),
       {{"OtherThing", "MiscItems", "misc_stuff", "thing-other", "Miscellanea"}}},
      {"only whole words", f, "P21", classes({"Mother", "Others", "Miscellaneousness", "MISC"}), none},
      {"properties are not classes", f, "P21", "Declaration(ObjectProperty(:otherPart))", none},
      {"one entry per declaration", f, "P21",
       "Declaration(Class(:OtherThing)) Declaration(Annotation(rdfs:comment \"again\") Class(:OtherThing))",
       {{"OtherThing", "OtherThing"}}},
  });
}

// The expectations fit this order. A "-" anywhere gives Kebab, even next to "_" or capitals.
// Otherwise a "_" gives Snake. Otherwise an upper-case first letter gives UpperCamel, even when
// every letter is a capital. Otherwise an upper-case letter later on gives LowerCamel. É counts as
// upper case, while é, all-lower, digit-only and empty names have no style.
TEST(PitfallsNamingText, NamingStyleOfALocalName) {
  struct Case {
    std::string_view name;
    std::optional<NamingStyle> style;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"has-part", NamingStyle::Kebab},
           {"has_Part-of", NamingStyle::Kebab},
           {"has_part", NamingStyle::Snake},
           {"Person", NamingStyle::UpperCamel},
           {"PERSON", NamingStyle::UpperCamel},
           {"hasPart", NamingStyle::LowerCamel},
           {"\u00c9cole", NamingStyle::UpperCamel},  // É
           {"caf\u00c9", NamingStyle::LowerCamel},
           {"\u00e9cole", std::nullopt},  // é
           {"person", std::nullopt},
           {"123", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(naming_style(c.name), c.style) << c.name;
  }
}

// P22 judges classes as one group, and object and data properties together as another. When a
// group's styled names use more than one style, it reports every styled member of that group, once
// per declaration. Names without a style, including an empty local name, are left out.
TEST(PitfallsNamingText, MixedNamingStyles) {
  const auto f = check_mixed_naming_conventions;
  expect_check_rows({
      {"one style per kind", f, "P22",
       "Declaration(Class(:Person)) Declaration(Class(:Animal)) Declaration(ObjectProperty(:hasPart)) "
       "Declaration(ObjectProperty(:partOf))",
       none},
      {"two class styles", f, "P22",
       "Declaration(Class(:Person)) Declaration(Class(:Has_Part)) Declaration(ObjectProperty(:hasPart))",
       {{"Person", "Has_Part"}}},
      {"a name without a style", f, "P22", "Declaration(Class(:animal)) Declaration(Class(:Person))", none},
      {"object and data properties together", f, "P22",
       "Declaration(ObjectProperty(:has_part)) Declaration(DataProperty(:hasValue))", {{"has_part", "hasValue"}}},
      {"classes and properties apart", f, "P22", "Declaration(Class(:Person)) Declaration(ObjectProperty(:hasPart))",
       none},
      {"an empty local name", f, "P22",
       "Declaration(Class(<http://y.org/thing#>)) Declaration(Class(:Person))", none},
      {"both kinds mixed, one entry per declaration", f, "P22",
       "Declaration(Class(:Person)) Declaration(Class(:has-part)) "
       "Declaration(Annotation(rdfs:comment \"again\") Class(:has-part)) "
       "Declaration(ObjectProperty(:hasPart)) Declaration(DataProperty(:Weight))",
       {{"Person", "has-part", "has-part", "hasPart", "Weight"}}},
  });
}

}  // namespace
}  // namespace tavoro
