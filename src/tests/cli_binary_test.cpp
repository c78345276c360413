// The built program run as a subprocess: exit statuses, what goes to standard output and standard error, and
// files written by consecutive command-line runs.
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "ontology/manager.hpp"
#include "sparql/runner.hpp"
#include "test_support.hpp"

namespace tavoro {
namespace {

using tavoro::testing::read_text;
using tavoro::testing::ScratchDir;

// Wraps s in single quotes for the shell. An embedded quote becomes '\'' , which closes the quote,
// adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

// status is the exit code, or -1 when the process did not exit normally.
struct Run {
  int status;
  std::string out;
  std::string err;
};

// Runs tavoro with the given arguments and extra environment (the log and serve variables are unset otherwise);
// standard input is empty.
Run run_tavoro(const ScratchDir& dir, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}, const std::string& stem = "std") {
  // env -u clears these variables so the caller's environment cannot change logging or serve
  // settings. The entries in env are then added as NAME=value words ahead of the program.
  std::string cmd = "env -u TAVORO_LOG -u NO_COLOR -u TAVORO_TRANSPORT -u TAVORO_HOST -u TAVORO_PORT "
                    "-u TAVORO_SSE_SUPPORT";
  for (const auto& e : env) cmd += " " + shell_quote(e);
  cmd += " " + shell_quote(TAVORO_BINARY);
  for (const auto& a : args) cmd += " " + shell_quote(a);
  // stem keeps the output files of simultaneous runs in one directory apart; the
  // concurrent-writers test passes a different stem for each writer thread.
  auto out = dir / (stem + "out.txt");
  auto err = dir / (stem + "err.txt");
  cmd += " </dev/null >" + shell_quote(out.string()) + " 2>" + shell_quote(err.string());
  // std::system returns a wait status, from which WIFEXITED and WEXITSTATUS extract the exit code.
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(out), read_text(err)};
}

// Status 2 marks command-line errors and 0 marks success. Usage text goes to standard error, while
// version and help text go to standard output.
TEST(ProgramRun, StatusesAndStreamsOfTheParser) {
  ScratchDir dir;
  auto none = run_tavoro(dir, {});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("Usage: tavoro"), std::string::npos);

  auto version = run_tavoro(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tavoro 1.0.10\n");
  EXPECT_EQ(version.err, "");

  auto help = run_tavoro(dir, {"help", "sparql"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--query"), std::string::npos);
  EXPECT_EQ(help.err, "");

  auto usage = run_tavoro(dir, {"add-axiom", "--file", (dir / "x.ofn").string()});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_NE(usage.err.find("--axiom"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.ofn"));  // nothing reaches the tool
}

// Each run is a separate process, so the only thing carried from one step to the next is the file
// on disk.
TEST(ProgramRun, EditingRunsShareOnlyTheFile) {
  ScratchDir dir;
  const std::string file = (dir / "made.ofn").string();
  auto add = run_tavoro(dir, {"add-axiom", "--file", file, "--axiom", "SubClassOf(<http://e/A> <http://e/B>)"});
  EXPECT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(add.out, "Successfully added 1 axiom(s)\n");
  EXPECT_EQ(add.err, "");  // the default filter prints no log lines
  ASSERT_TRUE(std::filesystem::exists(file));

  auto more = run_tavoro(dir, {"add-axioms", "--file", file, "--axiom", "SubClassOf(<http://e/C> <http://e/B>)",
                               "--axiom", "SubClassOf(<http://e/D> <http://e/B>)"});
  EXPECT_EQ(more.status, 0) << more.err;
  EXPECT_EQ(more.out, "Successfully added 2 axiom(s)\n");

  // A later run loads the file afresh and sees all three.
  auto found = run_tavoro(dir, {"find-axioms", "--file", file, "--pattern", "http://e/B"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 3) << found.out;
  EXPECT_NE(found.out.find("SubClassOf(<http://e/C> <http://e/B>)\n"), std::string::npos);

  auto none = run_tavoro(dir, {"find-axioms", "--file", file, "--pattern", "NoSuchThing"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");

  auto missing = run_tavoro(dir, {"remove-axiom", "--file", file, "--axiom", "SubClassOf(<http://e/X> <http://e/B>)"});
  // An axiom that is missing gives a warning on standard output with status 0, not a failure.
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out, "Warning: axiom not found in ontology: SubClassOf(<http://e/X> <http://e/B>)\n");

  auto removed = run_tavoro(dir, {"remove-axiom", "--file", file, "--axiom", "SubClassOf(<http://e/C> <http://e/B>)"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(read_text(file).find("http://e/C"), std::string::npos);
}

// A tool error gives status 1, empty standard output and an Error: line on standard error. The
// unclosed parenthesis makes the pattern an invalid regex.
TEST(ProgramRun, ToolFailureWritesErrorLineAndStatusOne) {
  ScratchDir dir;
  std::filesystem::copy_file(tavoro::testing::corpus("ontologies/pizza.fss.owl"), dir / "pizza.owl");
  auto bad = run_tavoro(dir, {"find-axioms", "--file", (dir / "pizza.owl").string(), "--pattern", "(unclosed"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(bad.err.starts_with("Error: Regex error: ")) << bad.err;
  EXPECT_TRUE(bad.err.ends_with("\n"));

  auto absent = run_tavoro(dir, {"ontology-metadata", "--file", (dir / "absent.owl").string()});
  EXPECT_EQ(absent.status, 1);
  EXPECT_TRUE(absent.err.starts_with("Error: IO error: ")) << absent.err;
}

// Both files go to one sparql run, and subjects from a and from b both appear, so the two files
// are queried together.
TEST(ProgramRun, SparqlMergesFilesGivenInOrder) {
  ScratchDir dir;
  const std::string a = (dir / "a.ofn").string();
  const std::string b = (dir / "b.ofn").string();
  ASSERT_EQ(run_tavoro(dir, {"add-axiom", "--file", a, "--axiom", "SubClassOf(<http://e/A> <http://e/B>)"}).status, 0);
  ASSERT_EQ(run_tavoro(dir, {"add-axiom", "--file", b, "--axiom", "SubClassOf(<http://e/B> <http://e/C>)"}).status, 0);
  auto q = run_tavoro(dir, {"sparql", "--file", a, "--file", b, "--query",
                            "SELECT ?x WHERE { ?x <http://www.w3.org/2000/01/rdf-schema#subClassOf> ?y }"});
  EXPECT_EQ(q.status, 0) << q.err;
  EXPECT_NE(q.out.find("http://e/A"), std::string::npos) << q.out;
  EXPECT_NE(q.out.find("http://e/B"), std::string::npos) << q.out;
}

// `sparql` prints the answer as its source gives it, a piece at a time: the bytes of the whole text and a line end,
// for answers of one piece and of many, with escapes, non-ASCII characters and language tags.
TEST(ProgramRun, SparqlPrintsTheWholeAnswer) {
  struct Case {
    const char* file;
    const char* query;
  };
  // The expected answer comes from running run_sparql in this process on the RDF/XML form of the
  // same file. The printed output must equal it byte for byte, followed by one newline.
  const Case cases[] = {
      {"ontologies/bfo-core.owl", "SELECT * WHERE { ?s ?p ?o FILTER(isLiteral(?o)) } ORDER BY ?s ?p ?o"},
      {"ontologies/pizza.owl", "SELECT ?s ?l WHERE { ?s <http://www.w3.org/2000/01/rdf-schema#label> ?l } ORDER BY ?s ?l"},
      {"ontologies/pizza.owl", "SELECT * WHERE { ?s ?p ?o FILTER(!isBlank(?s) && !isBlank(?o)) }"},
      {"ontologies/pizza.owl", "ASK { ?s ?p ?o }"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto file = tavoro::testing::corpus(c.file).string();
    OntologyManager manager;
    auto entry = manager.get_or_load(file, false, false);
    ASSERT_TRUE(entry);
    auto rdf = (*entry)->to_rdf_xml();
    ASSERT_TRUE(rdf);
    auto expected = run_sparql({*rdf}, c.query);
    ASSERT_TRUE(expected) << expected.error().display();
    auto printed = run_tavoro(dir, {"sparql", "--file", file, "--query", c.query});
    EXPECT_EQ(printed.status, 0) << printed.err;
    // The size is checked first so that the substring comparison covers the whole answer.
    ASSERT_EQ(printed.out.size(), expected->size() + 1);
    EXPECT_TRUE(std::string_view(printed.out).substr(0, expected->size()) == *expected);
    EXPECT_EQ(printed.out.back(), '\n');
  }
}

// --pitfalls takes a comma-separated list, and the lower-case p07 and the space before P10 are
// both accepted. Asking for some checks leaves out P08, while running with no --pitfalls includes
// P08-C.
TEST(ProgramRun, TestPitfallsPrintsTheReportOfTheChecksAsked) {
  ScratchDir dir;
  const auto pizza = tavoro::testing::corpus("ontologies/pizza.owl").string();
  auto some = run_tavoro(dir, {"test-pitfalls", "--file", pizza, "--pitfalls", "p07, P10"});
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_TRUE(some.out.starts_with("{\n  \"summary\": {\n    \"num_classes\": 99,")) << some.out;
  EXPECT_NE(some.out.find("\"id\": \"P07\""), std::string::npos) << some.out;
  EXPECT_NE(some.out.find("ThinAndCrispyPizza"), std::string::npos);
  EXPECT_EQ(some.out.find("\"id\": \"P08"), std::string::npos) << some.out;
  auto all = run_tavoro(dir, {"test-pitfalls", "--file", pizza});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("\"id\": \"P08-C\""), std::string::npos);
}

TEST(ProgramRun, LogFilterVariableAndServeVariables) {
  ScratchDir dir;
  const std::string file = (dir / "f.ofn").string();
  // A bad directive is reported and the run goes on; the serve variables do not touch a subcommand.
  auto run = run_tavoro(dir, {"add-axiom", "--file", file, "--axiom", "Declaration(Class(<http://e/A>))"},
                        {"TAVORO_LOG=tavoro=loud,info", "TAVORO_PORT=abc", "TAVORO_SSE_SUPPORT=0"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err.starts_with("ignoring `tavoro=loud`: ")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.out, "Successfully added 1 axiom(s)\n");

  // The same invalid port makes serve stop with status 2, and the error names the bad value.
  auto serve = run_tavoro(dir, {"serve"}, {"TAVORO_PORT=abc"});
  EXPECT_EQ(serve.status, 2);
  EXPECT_NE(serve.err.find("abc"), std::string::npos);
}

TEST(ProgramRun, StdioServeWritesNothingOfItsOwn) {
  ScratchDir dir;
  auto serve = run_tavoro(dir, {"serve"});  // standard input is empty: the run ends at once
  EXPECT_EQ(serve.status, 0);
  EXPECT_EQ(serve.out, "");
  EXPECT_EQ(serve.err, "");
}

TEST(ProgramRun, HttpServeOnABusyPortFailsWithStatusOne) {
  ScratchDir dir;
  boost::asio::io_context io;
  // Binding to port 0 takes a free port and holds it, so the server's own bind on that port fails
  // after it has printed its listening line.
  boost::asio::ip::tcp::acceptor busy(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const std::string port = std::to_string(busy.local_endpoint().port());

  // The transport comes from the flag, and with TAVORO_SSE_SUPPORT unset the SSE line is printed
  // before the error.
  auto with_sse = run_tavoro(dir, {"serve", "--transport", "http", "--port", port});
  EXPECT_EQ(with_sse.status, 1);
  EXPECT_EQ(with_sse.out, "");
  const std::string listening = "Tavoro Server listening on http://127.0.0.1:" + port + "\n";
  EXPECT_TRUE(with_sse.err.starts_with(listening + "SSE endpoint enabled (legacy support)\nServer error: "))
      << with_sse.err;

  // This time the transport and SSE setting come from the environment, and with SSE turned off its
  // line is absent.
  auto without_sse = run_tavoro(dir, {"serve", "--port", port}, {"TAVORO_TRANSPORT=http", "TAVORO_SSE_SUPPORT=false"});
  EXPECT_EQ(without_sse.status, 1);
  EXPECT_TRUE(without_sse.err.starts_with(listening + "Server error: ")) << without_sse.err;
}

// Processes that edit one file at the same time take turns: every axiom of every writer is in the file.
TEST(ProgramRun, ConcurrentWritersKeepEveryAxiom) {
  // An RDF/XML document with an empty graph, so the second case starts from an existing RDF/XML
  // file with no statements.
  const char* const rdf_xml = "<?xml version=\"1.0\"?>\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>\n";
  struct Case {
    const char* name;
    const char* initial;  // nothing: the first writer creates the file
  };
  // One file starts out absent and one starts as an empty RDF/XML graph, so contention is tested
  // both when the file is created and when an RDF/XML file is rewritten.
  const Case cases[] = {{"new.ofn", nullptr}, {"shared.owl", rdf_xml}};
  constexpr int writers = 8, per_writer = 10;
  for (const auto& c : cases) {
    ScratchDir dir;
    const auto path = dir / c.name;
    if (c.initial) testing::write_text(path, c.initial);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int w = 0; w < writers; ++w) {
      threads.emplace_back([&, w] {
        for (int i = 0; i < per_writer; ++i) {
          const std::string axiom = "SubClassOf(<http://x/C" + std::to_string(w) + "_" + std::to_string(i) + "> <http://x/D>)";
          // Each writer thread uses its own stem so that the output files of simultaneous runs do
          // not overwrite each other.
          auto run = run_tavoro(dir, {"add-axiom", "--file", path.string(), "--axiom", axiom}, {}, "w" + std::to_string(w));
          if (run.status != 0) ++failures;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0) << c.name;
    OntologyManager m;
    auto entry = m.get_or_load(path.string(), false, false);
    ASSERT_TRUE(entry) << entry.error().display();
    std::size_t axioms = 0;
    // Only SubClassOf axioms are counted, with the bool adding 1 when true; eight writers each
    // adding ten gives the expected 80.
    for (const auto& a : (*entry)->ontology) axioms += std::holds_alternative<owl2::SubClassOf>(a.component);
    EXPECT_EQ(axioms, std::size_t(writers * per_writer)) << c.name;
  }
}

}  // namespace
}  // namespace tavoro
