// The nine editing and query tools end to end on corpus copies, and the lock's ordering.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>

#include "tools/functions.hpp"
#include "test_support.hpp"

namespace tavoro {
namespace {

using testing::ScratchDir;
using testing::read_text;
using testing::run_sync;

// Turns a result into the texts of its content items, or into one entry "error: <message>".
// Successes and failures can then be compared as the same vector type.
std::vector<std::string> texts(const ToolResult& r) {
  std::vector<std::string> out;
  if (!r) return {"error: " + r.error().message()};
  for (const auto& c : r->content) out.push_back(c.text);
  return out;
}

// The tools run on a copy in a scratch directory because the editing tools write to the file. The
// final check reads that file back.
TEST(ToolFunctions, EditingAndQueryToolsOnPizza) {
  ScratchDir dir;
  const auto copy = dir / "pizza.fss.owl";
  std::filesystem::copy_file(testing::corpus("ontologies/pizza.fss.owl"), copy);
  const std::string path = copy.string();
  // The same manager serves every call, so the prefix added to the file at 163 is still there when
  // later calls abbreviate IRIs with "pizza:".
  auto m = new_shared_manager();

  auto metadata = texts(run_sync(run_ontology_metadata(m, {path})));
  EXPECT_FALSE(metadata.empty());
  for (const auto& line : metadata)
    EXPECT_TRUE(line.starts_with("Ontology(") || line.starts_with("Annotation(")) << line;

  // A limit of 0 yields no lines and 5 yields five. A limit above the total yields the whole
  // listing, which is 939 lines for this corpus file.
  EXPECT_EQ(texts(run_sync(run_get_all_axioms(m, {path, 0, false, {}}))).size(), 0u);
  EXPECT_EQ(texts(run_sync(run_get_all_axioms(m, {path, 5, false, {}}))).size(), 5u);
  EXPECT_EQ(texts(run_sync(run_get_all_axioms(m, {path, 100000, false, {}}))).size(), 939u);

  const std::string american = "<http://www.co-ode.org/ontologies/pizza/pizza.owl#American>";
  // The pattern is a regular expression anchored at the line start. With `include_labels` set,
  // each line ends in " ## <iri> # <label>", which the loop checks for.
  auto found = texts(run_sync(run_find_axioms(m, {path, "^SubClassOf\\(" + american + " <", 10, true, {}})));
  ASSERT_FALSE(found.empty());
  for (const auto& line : found) EXPECT_NE(line.find(" ## " + american + " # Americana@pt"), std::string::npos) << line;
  EXPECT_EQ(texts(run_sync(run_get_labels_for_iri(m, {path, american, {}}))), std::vector<std::string>{"Americana@pt"});
  // Once "pizza:" is declared, the abbreviated IRI resolves to the same labels as the full one.
  ASSERT_TRUE(run_sync(run_add_prefix(m, {path, "pizza:", "http://www.co-ode.org/ontologies/pizza/pizza.owl#"})));
  EXPECT_EQ(texts(run_sync(run_get_labels_for_iri(m, {path, "pizza:American", {}}))),
            std::vector<std::string>{"Americana@pt"});

  EXPECT_EQ(texts(run_sync(run_add_axiom(m, {path, "SubClassOf(pizza:American pizza:Food)"}))),
            std::vector<std::string>{"Successfully added 1 axiom(s)"});
  EXPECT_EQ(texts(run_sync(run_add_axioms(m, {path, {"Declaration(Class(pizza:Food))"}}))),
            std::vector<std::string>{"Successfully added 1 axiom(s)"});
  EXPECT_EQ(texts(run_sync(run_remove_axiom(m, {path, "SubClassOf(pizza:American pizza:Food)"}))),
            std::vector<std::string>{"Successfully removed 1 axiom(s)"});
  EXPECT_EQ(texts(run_sync(run_add_prefix(m, {path, "p2:", "http://p2/"}))),
            std::vector<std::string>{"Added prefix p2:=<http://p2/>"});
  // Only the IRI is set; the version stays empty. The saved file shows the new IRI abbreviated
  // with the "p2:" prefix added just before.
  EXPECT_EQ(texts(run_sync(run_set_ontology_iri(m, {path, "http://p2/pizza", {}}))),
            std::vector<std::string>{"IRI set to <http://p2/pizza>"});
  EXPECT_NE(read_text(copy).find("Ontology(p2:pizza\n"), std::string::npos);
}

// The reading tools report the missing file as an IO error and do not create it. The editing tools
// in the loop do create the file.
TEST(ToolFunctions, MissingFilesAndErrors) {
  ScratchDir dir;
  auto m = new_shared_manager();
  const std::string missing = (dir / "none.ofn").string();
  const std::vector<std::string> not_found{"error: IO error: File not found: " + missing};
  EXPECT_EQ(texts(run_sync(run_remove_axiom(m, {missing, "SubClassOf(<a> <b>)"}))), not_found);
  EXPECT_EQ(texts(run_sync(run_find_axioms(m, {missing, "", 100, false, {}}))), not_found);
  EXPECT_EQ(texts(run_sync(run_get_all_axioms(m, {missing, 100, false, {}}))), not_found);
  EXPECT_EQ(texts(run_sync(run_ontology_metadata(m, {missing}))), not_found);
  EXPECT_EQ(texts(run_sync(run_get_labels_for_iri(m, {missing, "x", {}}))), not_found);
  EXPECT_FALSE(std::filesystem::exists(missing));

  for (const auto& name : {"a.ofn", "b.ofn", "c.ofn", "d.ofn"}) {
    const std::string p = (dir / name).string();
    // Picks one editing tool per file. Each one succeeds on a path that does not exist yet, even
    // with an empty axiom list or with no IRI and no version IRI.
    ToolResult r = std::string(name) == "a.ofn"   ? run_sync(run_add_axiom(m, {p, "Declaration(Class(<http://x/A>))"}))
                   : std::string(name) == "b.ofn" ? run_sync(run_add_axioms(m, {p, {}}))
                   : std::string(name) == "c.ofn" ? run_sync(run_add_prefix(m, {p, "x:", "http://x/"}))
                                                  : run_sync(run_set_ontology_iri(m, {p, {}, {}}));
    EXPECT_TRUE(r) << name;
    EXPECT_TRUE(std::filesystem::exists(p)) << name << " is created";
  }
  // "(" is not a valid regular expression. The first 19 characters are exactly "error: Regex
  // error:", so only the prefix of the message is compared.
  EXPECT_EQ(texts(run_sync(run_find_axioms(m, {(dir / "a.ofn").string(), "(", 1, false, {}}))).front().substr(0, 19),
            "error: Regex error:");
}

// Many writers on one file: the lock serialises them, so the file ends up holding every axiom.
TEST(ToolFunctions, ConcurrentAddsLoseNothing) {
  // Sixteen coroutines on eight threads each add twenty axioms that differ in their subclass IRI,
  // so the file must end with exactly 320 SubClassOf axioms.
  ScratchDir dir;
  const std::string path = (dir / "c.ofn").string();
  auto m = new_shared_manager();
  boost::asio::thread_pool pool(8);
  constexpr int tasks = 16, per_task = 20;
  // Atomic because the coroutines may finish on several pool threads at once.
  std::atomic<int> failures{0};
  for (int t = 0; t < tasks; ++t) {
    boost::asio::co_spawn(
        pool,
        [&, t]() -> Task<void> {
          for (int i = 0; i < per_task; ++i) {
            // A named record: GCC 12 destroys a braced temporary twice when it is an argument inside co_await.
            AddAxiom args{path, "SubClassOf(<http://x/C" + std::to_string(t) + "_" + std::to_string(i) + "> <http://x/D>)"};
            auto r = co_await run_add_axiom(m, std::move(args));
            if (!r) ++failures;
          }
        },
        boost::asio::detached);
  }
  // The coroutines are detached and give no completion handle. Joining the pool is the only wait
  // for all of them.
  pool.join();
  EXPECT_EQ(failures.load(), 0);
  owl2::IriCache cache;
  auto parsed = parse_ontology_text(read_text(path), cache, false);
  ASSERT_TRUE(parsed);
  std::size_t axioms = 0;
  // Only SubClassOf components are counted. The file starts empty (the first add creates it) and
  // every added axiom is a SubClassOf, so the sum is exactly the number of adds that reached the
  // file.
  for (const auto& c : parsed->ontology) axioms += std::holds_alternative<owl2::SubClassOf>(c.component);
  EXPECT_EQ(axioms, std::size_t(tasks * per_task));
}

}  // namespace
}  // namespace tavoro
