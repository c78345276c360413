/*
 * Tests OntologyManager and the LoadedOntology entries it hands out. They cover how a file is
 * detected as RDF/XML, how get_or_load creates, caches and refuses files, and how save and
 * reload_if_changed treat the file on disk. Each test works in its own ScratchDir. The tests that
 * capture log output install an ostream sink around the call and put a null sink back afterwards.
 * Entries are keyed by path: a path to an existing file is canonicalised, and a path for a file
 * that did not exist yet is kept as written.
 */
#include "ontology/manager.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>

#include "logging/log.hpp"
#include "owl2/functional.hpp"
#include "test_support.hpp"

namespace tavoro {
namespace {

using testing::ScratchDir;
using testing::read_text;
using testing::write_text;

// Detection needs both a ".owl" or ".rdf" extension and XML-like text near the start of the
// content.
TEST(IsRdfXmlFile, DetectionByExtensionAndWindow) {
  // 250 spaces push "<rdf:RDF>" past the 200-byte window, so the file is not recognised.
  const std::string long_prefix(250, ' ');
  // 199 ASCII bytes and then a two-byte character: the 200-byte window ends inside it.
  const std::string split = "<?xml" + std::string(194, ' ') + "\xC3\xA9 <rdf:RDF>";
  struct Case {
    const char* path;
    std::string text;
    bool expected;
  };
  // Rules in the table: the extension is matched case-sensitively, only on the last path
  // component, and never on a bare "owl" or ".owl". Leading white space is skipped, including
  // multi-byte space. A truncated "<?xm" is not enough.
  const Case cases[] = {
      {"a.owl", "<?xml version=\"1.0\"?><rdf:RDF/>", true},
      {"a.rdf", "<?xml version=\"1.0\"?>", true},
      {"a.owl", " \n\t<?xml version=\"1.0\"?>", true},
      {"a.owl", "\xE2\x80\x83<?xml", true},  // an em space is white space
      {"a.rdf", "<!-- a comment --><rdf:RDF xmlns:rdf=\"x\">", true},
      {"a.owl", "Ontology()\n", false},
      {"a.ofn", "<?xml version=\"1.0\"?>", false},
      {"a.OWL", "<?xml version=\"1.0\"?>", false},
      {"a.xml", "<?xml version=\"1.0\"?>", false},
      {"owl", "<?xml version=\"1.0\"?>", false},
      {".owl", "<?xml version=\"1.0\"?>", false},
      {"dir.rdf/a", "<?xml version=\"1.0\"?>", false},
      {"a.owl", long_prefix + "<rdf:RDF>", false},
      {"a.owl", split, false},
      {"a.owl", "<?xm", false},
  };
  // The message names the path and the text when a case fails.
  for (const auto& c : cases) EXPECT_EQ(is_rdf_xml_file(c.path, c.text), c.expected) << c.path << ": " << c.text;
}

// The third argument true asks for a missing file to be created. The new file is written as an
// empty functional-syntax ontology, even under a ".owl" name, and its parent directories are made.
TEST(GetOrLoad, CreatesMissingFileWithParentsAsFunctionalSyntax) {
  ScratchDir dir;
  OntologyManager m;
  const auto path = (dir / "new/sub/onto.owl").string();
  auto entry = m.get_or_load(path, false, true);
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(read_text(path), "Ontology()\n");
  EXPECT_FALSE((*entry)->is_rdf_xml);
  EXPECT_EQ((*entry)->path.string(), path);  // keyed as written: the file did not exist
  EXPECT_TRUE((*entry)->modified.has_value());
  EXPECT_EQ(m.keys(), std::vector<std::string>{path});
}

// With the third argument false, a missing file gives this exact IO message. No parent directory
// is made and no entry is cached.
TEST(GetOrLoad, MissingFileWithoutCreateFailsAndCreatesNothing) {
  ScratchDir dir;
  OntologyManager m;
  const auto path = (dir / "missing/x.ofn").string();
  auto entry = m.get_or_load(path, false, false);
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error().display(), "IO error: File not found: " + path);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_EQ(m.size(), 0u);
}

// RDF/XML triples that map to nothing (and so would not survive a save) are announced in one WARN line with their
// number and the file, at load and at reload.
TEST(GetOrLoad, UnusedTriplesAreLoggedOnce) {
  // The two triples the test counts must be reported together as one WARN line, not one line per
  // triple.
  ScratchDir dir;
  const auto path = dir / "u.owl";
  write_text(path,
             "<?xml version=\"1.0\"?>\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\n"
             " xmlns:owl=\"http://www.w3.org/2002/07/owl#\">\n"
             "<owl:Class rdf:about=\"http://x/A\"/>\n"
             "<owl:FunctionalProperty rdf:about=\"http://x/p\"/>\n"
             "<rdf:Description rdf:about=\"http://x/B\"><owl:disjointUnionOf rdf:resource=\"http://x/notAList\"/>"
             "</rdf:Description>\n</rdf:RDF>\n");
  std::ostringstream stream;
  std::vector<logging::DirectiveError> errors;
  auto filter = logging::LogFilter::parse("", errors);
  filter.set_catch_all(logging::Level::warn);
  // The empty filter with a WARN catch-all lets the WARN line through and drops anything at INFO
  // or DEBUG.
  logging::install_logging(std::move(filter), std::make_shared<spdlog::sinks::ostream_sink_mt>(stream));
  OntologyManager m;
  auto e = m.get_or_load(path.string(), false, false);
  // The null sink is restored before the assertions. If an ASSERT returned early, the logger would
  // otherwise still write to the local stream.
  logging::install_logging(logging::LogFilter{}, std::make_shared<spdlog::sinks::null_sink_mt>());
  ASSERT_TRUE(e) << e.error().display();
  const std::string text = stream.str();
  // Exactly one newline means exactly one log line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("WARN"), std::string::npos) << text;
  EXPECT_NE(text.find("2 RDF triple(s) of " + path.string() + " map to no OWL 2 component"), std::string::npos) << text;
}

// The three files fail in different ways. Truncated syntax gives a Parse error. The stray byte in
// "latin1.ofn" gives an Io variant, not a parse error. "caps.OWL" fails the case-sensitive
// extension test, so its XML is read as functional syntax and fails to parse.
TEST(GetOrLoad, ErrorsAreTheRightVariant) {
  ScratchDir dir;
  write_text(dir / "bad.ofn", "Ontology(SubClassOf(");
  write_text(dir / "latin1.ofn", "Ontology(\xE9)");
  write_text(dir / "caps.OWL", "<?xml version=\"1.0\"?>\n<rdf:RDF/>");
  OntologyManager m;

  auto bad = m.get_or_load((dir / "bad.ofn").string(), false, false);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().display().starts_with("OWL parse error: Parsing Error: ")) << bad.error().display();

  auto latin1 = m.get_or_load((dir / "latin1.ofn").string(), false, false);
  ASSERT_FALSE(latin1);
  EXPECT_TRUE(std::holds_alternative<OntologyError::Io>(latin1.error().error)) << latin1.error().debug();

  auto caps = m.get_or_load((dir / "caps.OWL").string(), false, false);
  ASSERT_FALSE(caps);
  EXPECT_TRUE(caps.error().display().starts_with("OWL parse error: ")) << caps.error().display();

  // A failed load must not leave an entry in the cache.
  EXPECT_EQ(m.size(), 0u);  // no failure leaves an entry
}

// "./a.ofn" canonicalises to the same file, so both calls return the same entry.
TEST(GetOrLoad, OneEntryPerCanonicalFileAndCachedContent) {
  ScratchDir dir;
  write_text(dir / "a.ofn", "Ontology(<http://x/o>)\n");
  OntologyManager m;
  auto first = m.get_or_load((dir / "a.ofn").string(), false, false);
  ASSERT_TRUE(first);
  auto second = m.get_or_load((dir / "./a.ofn").string(), false, false);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(m.size(), 1u);

  // Changes on disk are not looked at on a cache hit.
  write_text(dir / "a.ofn", "Ontology(<http://x/changed>)\n");
  auto third = m.get_or_load((dir / "a.ofn").string(), false, false);
  ASSERT_TRUE(third);
  const auto* id = owl2::find_ontology_id((*third)->ontology);
  ASSERT_NE(id, nullptr);
  ASSERT_TRUE(id->iri);
  EXPECT_EQ(id->iri->str(), "http://x/o");
}

// The first call creates the file and keys it under the path as written, "./made.ofn". The second
// call finds an existing file, so it canonicalises the path to "made.ofn". That key is different,
// so a second entry appears and the cache holds 2.
TEST(GetOrLoad, FileCreatedByTheCallIsLoadedAgainUnderItsCanonicalKey) {
  ScratchDir dir;
  OntologyManager m;
  const auto path = (dir / "./made.ofn").string();
  auto created = m.get_or_load(path, false, true);
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)->path.string(), path);
  auto again = m.get_or_load(path, false, true);
  ASSERT_TRUE(again);
  EXPECT_NE(*created, *again);
  EXPECT_EQ((*again)->path, dir / "made.ofn");
  EXPECT_EQ(m.size(), 2u);
  // Both save to the one file.
  ASSERT_TRUE((*created)->add_axiom("Declaration(Class(<http://x/A>))"));
  EXPECT_EQ(read_text(dir / "made.ofn"), "Ontology(    Declaration(Class(<http://x/A>))\n)\n");
}

// Saving lays out the file in a fixed way. With no ontology IRI, the first axiom follows
// "Ontology(" on the same line, indented by four spaces. With an IRI and a version, those fill the
// first line and the axioms start on the next.
TEST(Save, NewFileLayoutAndIriOnFirstLine) {
  ScratchDir dir;
  OntologyManager m;
  const auto path = (dir / "n.owl").string();
  auto entry = m.get_or_load(path, false, true);
  ASSERT_TRUE(entry);
  LoadedOntology& o = **entry;
  owl2::insert_component(o.ontology, {owl2::DeclareClass{{owl2::make_iri(o.iri_cache, "http://x/A")}}, {}});
  ASSERT_TRUE(o.save());
  EXPECT_EQ(read_text(path), "Ontology(    Declaration(Class(<http://x/A>))\n)\n");

  // Any OntologyID component is removed first, so the one inserted below is the only header.
  erase_if(o.ontology, [](const auto& c) { return std::holds_alternative<owl2::OntologyID>(c.component); });
  owl2::insert_component(o.ontology, {owl2::OntologyID{owl2::make_iri(o.iri_cache, "http://x/o"),
                                                       owl2::make_iri(o.iri_cache, "http://x/o/1")},
                                      {}});
  ASSERT_TRUE(o.save());
  EXPECT_EQ(read_text(path), "Ontology(<http://x/o> <http://x/o/1>\n    Declaration(Class(<http://x/A>))\n)\n");
  EXPECT_FALSE(o.is_rdf_xml);
}

// The file is set to mode 0600 before loading. After the save, the mode is still 0600 and the
// directory holds only that one file, so no temporary file is left behind.
TEST(Save, KeepsPermissionsAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  const auto path = dir / "p.ofn";
  write_text(path, "Ontology()\n");
  ::chmod(path.c_str(), 0600);
  OntologyManager m;
  auto entry = m.get_or_load(path.string(), false, false);
  ASSERT_TRUE(entry);
  ASSERT_TRUE((*entry)->save());
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Counts every entry in the scratch directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The file is swapped for a directory of the same name after loading. save must then fail with an
// IO error and leave the directory in place.
TEST(Save, FailureWhenTheTargetIsADirectoryKeepsIt) {
  ScratchDir dir;
  OntologyManager m;
  write_text(dir / "a.ofn", "Ontology()\n");
  auto entry = m.get_or_load((dir / "a.ofn").string(), false, false);
  ASSERT_TRUE(entry);
  std::filesystem::remove(dir / "a.ofn");
  std::filesystem::create_directories(dir / "a.ofn");
  auto saved = (*entry)->save();
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().display().starts_with("IO error: ")) << saved.error().display();
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a.ofn"));
}

// A change to the modification time in either direction counts as a change. When the new text
// fails to parse, the old ontology is kept and the new time is recorded, so the next call reports
// no change.
TEST(ReloadIfChanged, FollowsTheModificationTime) {
  ScratchDir dir;
  const auto path = dir / "r.ofn";
  write_text(path, "Ontology(<http://x/one>)\n");
  OntologyManager m;
  auto entry = m.get_or_load(path.string(), false, false);
  ASSERT_TRUE(entry);
  LoadedOntology& o = **entry;

  auto unchanged = o.reload_if_changed();
  ASSERT_TRUE(unchanged);
  EXPECT_FALSE(*unchanged);

  // Assumes an ontology ID with an IRI is present, and dereferences both without a check.
  auto iri_of = [&] { return std::string(owl2::find_ontology_id(o.ontology)->iri->str()); };
  write_text(path, "Ontology(<http://x/two>)\n");
  // The time is moved 10 s back. The write alone may leave the same time; a time earlier than the
  // recorded one still counts as a change.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::seconds(10));  // backwards counts too
  auto changed = o.reload_if_changed();
  ASSERT_TRUE(changed);
  EXPECT_TRUE(*changed);
  EXPECT_EQ(iri_of(), "http://x/two");

  // Text that does not parse keeps the old ontology and is not read again until it changes again.
  write_text(path, "Ontology(<http://x/three>");
  // The time is moved 10 s forward so that it differs from the time recorded at the last reload.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
  auto broken = o.reload_if_changed();
  ASSERT_FALSE(broken);
  EXPECT_TRUE(std::holds_alternative<OntologyError::Parse>(broken.error().error));
  EXPECT_EQ(iri_of(), "http://x/two");
  // The broken text was already seen at its time, so the same file is not parsed again.
  auto quiet = o.reload_if_changed();
  ASSERT_TRUE(quiet);
  EXPECT_FALSE(*quiet);

  // A deleted file fails on every pass.
  std::filesystem::remove(path);
  // A deleted file gives an error on every call, not just the first.
  EXPECT_FALSE(o.reload_if_changed());
  EXPECT_FALSE(o.reload_if_changed());
}

}  // namespace
}  // namespace tavoro
