// Files that must not hurt the store: paths that are no regular file, files over the size limit, saves that
// fail (memory goes back to what the file holds), calls that fail (they create nothing), the owner of a saved
// file, and temporary files left by an interrupted save.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "ontology/file_edit.hpp"
#include "ontology/watcher.hpp"
#include "owl2/functional.hpp"
#include "test_support.hpp"
#include "tools/functions.hpp"

namespace tavoro {
namespace {

using testing::read_text;
using testing::run_sync;
using testing::ScratchDir;
using testing::write_text;

// Every component of the entry, rendered and sorted: what memory holds, comparable across calls.
std::vector<std::string> rendered(const LoadedOntology& o) {
  std::vector<std::string> out;
  for (const auto& c : o.ontology) {
    std::string text;
    owl2::render_component_into(text, c, o.prefix_mapping);
    out.push_back(std::move(text));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ReadRegularFile, RefusesWhatIsNoRegularFileAndWhatIsTooLarge) {
  ScratchDir dir;
  const auto fifo = dir / "pipe.ofn";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opened for reading, a FIFO without writer would block for ever
  std::filesystem::create_directories(dir / "folder.ofn");
  write_text(dir / "big.ofn", std::string(100, 'x'));
  struct Case {
    std::filesystem::path path;
    std::uint64_t limit;
    std::string error;
  };
  const Case cases[] = {
      {fifo, max_read_bytes, "Not a regular file: " + fifo.string()},
      {"/dev/zero", max_read_bytes, "Not a regular file: /dev/zero"},
      {dir / "folder.ofn", max_read_bytes, "Not a regular file: " + (dir / "folder.ofn").string()},
      {dir / "big.ofn", 99, "File too large: " + (dir / "big.ofn").string() + " (more than 99 bytes)"},
  };
  for (const auto& c : cases) {
    auto read = read_regular_file(c.path, c.limit);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error().text, c.error);
  }
  auto exact = read_regular_file(dir / "big.ofn", 100);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->text.size(), 100u);
}

TEST(ReadRegularFile, ToolsOnAFifoOrDeviceAnswerAtOnceAndLeaveTheStoreUsable) {
  ScratchDir dir;
  const auto fifo = dir / "pipe.owl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto m = new_shared_manager();
  for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
    auto found = run_sync(run_find_axioms(m, FindAxioms{path, "", 10, false, std::nullopt}));
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message(), "IO error: Not a regular file: " + path);
    auto added = run_sync(run_add_axiom(m, AddAxiom{path, "Declaration(Class(<http://x/A>))"}));
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message(), "IO error: Not a regular file: " + path);
  }
  // The lock was released: the next call on a real file goes through.
  auto made = run_sync(run_add_axiom(m, AddAxiom{(dir / "ok.ofn").string(), "Declaration(Class(<http://x/A>))"}));
  EXPECT_TRUE(made) << made.error().message();
}

// Runs `body` in a child process whose writes stop at `limit` bytes per file (with SIGXFSZ ignored, a write past
// the limit fails with EFBIG), so that a save fails for root as for anyone. The child's exit status is the body's.
int with_file_size_limit(rlim_t limit, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(Save, FailureIsReportedAndKeepsThePreviousFile) {
  ScratchDir dir;
  const auto path = dir / "a.ofn";
  write_text(path, "Ontology()\n");
  OntologyManager m;
  auto entry = m.get_or_load(path.string(), false, false);
  ASSERT_TRUE(entry);
  owl2::insert_component((*entry)->ontology,
                         {owl2::DeclareClass{{owl2::make_iri((*entry)->iri_cache, "http://x/A")}}, {}});
  const int status = with_file_size_limit(8, [&] {
    auto saved = (*entry)->save();
    if (saved) return 1;
    if (saved.error().display() != "IO error: File too large") return 2;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_text(path), "Ontology()\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary file left
}

TEST(Save, FailedSaveTakesTheEditBack) {
  using Edit = std::function<std::expected<std::string, OntologyError>(LoadedOntology&)>;
  struct Case {
    const char* name;
    Edit edit;
  };
  const Case cases[] = {
      {"add_axiom", [](LoadedOntology& o) { return o.add_axiom("SubClassOf(<http://x/New> <http://x/B>)"); }},
      {"add_axioms",
       [](LoadedOntology& o) {
         // The first axiom is in the file already: taking the edit back must keep it.
         return o.add_axioms({"SubClassOf(<http://x/A> <http://x/B>)", "Declaration(Class(<http://x/New>))"});
       }},
      {"remove_axiom", [](LoadedOntology& o) { return o.remove_axiom("SubClassOf(<http://x/A> <http://x/B>)"); }},
      {"add_prefix", [](LoadedOntology& o) { return o.add_prefix("x:", "http://x/"); }},
      {"add_prefix again", [](LoadedOntology& o) { return o.add_prefix("p:", "http://other/"); }},
      {"set_ontology_iri", [](LoadedOntology& o) { return o.set_ontology_iri("http://x/new", "http://x/new/2"); }},
      {"clear the ontology iri", [](LoadedOntology& o) { return o.set_ontology_iri(std::nullopt, std::nullopt); }},
  };
  const std::string original =
      "Prefix(p:=<http://p/>)\nOntology(<http://x/o>\n    SubClassOf(<http://x/A> <http://x/B>)\n)\n";
  for (const auto& c : cases) {
    ScratchDir dir;
    const auto path = dir / "a.ofn";
    write_text(path, original);
    OntologyManager m;
    auto entry = m.get_or_load(path.string(), false, false);
    ASSERT_TRUE(entry);
    const auto before = rendered(**entry);
    const auto prefixes_before = (*entry)->prefix_mapping.named;
    const int status = with_file_size_limit(8, [&] {
      auto result = c.edit(**entry);
      if (result) return 1;
      if (result.error().display() != "IO error: File too large") return 2;
      if (rendered(**entry) != before) return 3;
      if ((*entry)->prefix_mapping.named != prefixes_before) return 4;
      return 0;
    });
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(read_text(path), original) << c.name;
  }
}

TEST(Save, KeepsOwnerAndGroupAndRemovesStaleTemporaries) {
  ScratchDir dir;
  const auto path = dir / "owned.ofn";
  write_text(path, "Ontology()\n");
  // Left behind by a save that was killed; the other two are not temporaries of this file.
  const auto stale = dir / "owned.ofn.0123456789abcdef.tmp";
  const auto other_file = dir / "other.ofn.0123456789abcdef.tmp";
  const auto unrelated = dir / "owned.ofn.backup.tmp";
  for (const auto& p : {stale, other_file, unrelated}) write_text(p, "x");
  const bool root = ::geteuid() == 0;
  constexpr uid_t nobody = 65534;
  constexpr gid_t nogroup = 65534;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), nobody, nogroup), 0);
  }

  OntologyManager m;
  auto entry = m.get_or_load(path.string(), false, false);
  ASSERT_TRUE(entry);
  ASSERT_TRUE((*entry)->add_axiom("Declaration(Class(<http://x/A>))"));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, root ? nobody : ::geteuid());
  EXPECT_EQ(st.st_gid, root ? nogroup : ::getegid());
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(other_file));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
}

TEST(FileEdit, AFailedCallCreatesNothing) {
  struct Case {
    const char* name;
    std::function<ToolResult(SharedManager, std::string)> call;
  };
  const Case cases[] = {
      {"axiom that does not parse",
       [](SharedManager m, std::string p) { return run_sync(run_add_axiom(m, AddAxiom{p, "SubClassOf("})); }},
      {"axioms that do not parse",
       [](SharedManager m, std::string p) {
         return run_sync(run_add_axioms(m, AddAxioms{p, {"Declaration(Class(<http://x/A>))", "Nonsense("}}));
       }},
      {"reserved prefix", [](SharedManager m, std::string p) { return run_sync(run_add_prefix(m, AddPrefix{p, "_", "http://x/"})); }},
      {"version IRI alone",
       [](SharedManager m, std::string p) {
         return run_sync(run_set_ontology_iri(m, SetOntologyIri{p, std::nullopt, "http://x/v"}));
       }},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto m = new_shared_manager();
    const std::string path = (dir / "newdir/sub/x.ofn").string();
    auto failed = c.call(m, path);
    EXPECT_FALSE(failed) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "newdir")) << c.name;
    EXPECT_EQ(m->manager.size(), 0u) << c.name;
    // The same path works afterwards, and then creates the file and its folders.
    auto added = run_sync(run_add_axiom(m, AddAxiom{path, "Declaration(Class(<http://x/A>))"}));
    ASSERT_TRUE(added) << c.name << ": " << added.error().message();
    EXPECT_EQ(read_text(path), "Ontology(    Declaration(Class(<http://x/A>))\n)\n") << c.name;
  }

  // A path that names a folder: the folder made for it goes again when the file cannot be created in it.
  ScratchDir dir;
  auto m = new_shared_manager();
  auto folder = run_sync(run_add_axiom(m, AddAxiom{(dir / "newdir").string() + "/", "Declaration(Class(<http://x/A>))"}));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "IO error: Is a directory");
  EXPECT_FALSE(std::filesystem::exists(dir / "newdir"));

  // A failed call on a file that existed before keeps it.
  const auto existing = dir / "there.ofn";
  write_text(existing, "Ontology()\n");
  EXPECT_FALSE(run_sync(run_add_axiom(m, AddAxiom{existing.string(), "SubClassOf("})));
  EXPECT_EQ(read_text(existing), "Ontology()\n");
  EXPECT_EQ(m->manager.size(), 1u);
}

TEST(FileEdit, AnEditFirstTakesInWhatChangedOnDisk) {
  ScratchDir dir;
  const auto path = dir / "shared.ofn";
  write_text(path, "Ontology(\n    Declaration(Class(<http://x/A>))\n)\n");
  auto m = new_shared_manager();
  ASSERT_TRUE(run_sync(run_find_axioms(m, FindAxioms{path.string(), "", 10, false, std::nullopt})));
  // Another program changes the file before the watcher has looked (same size, same inode: the time tells).
  write_text(path, "Ontology(\n    Declaration(Class(<http://x/B>))\n)\n");
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  ASSERT_TRUE(run_sync(run_add_axiom(m, AddAxiom{path.string(), "Declaration(Class(<http://x/C>))"})));
  EXPECT_EQ(read_text(path), "Ontology(    Declaration(Class(<http://x/B>))\n    Declaration(Class(<http://x/C>))\n)\n");

  // After its own save the entry matches the file: nothing to reload.
  LoadedOntology* entry = m->manager.find(path.string());
  ASSERT_NE(entry, nullptr);
  auto again = entry->reload_if_changed();
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
}

// A file changed on disk into text that does not parse is newer than memory: no edit may save memory over it,
// whether an edit or the watcher read it first, until the file parses again.
TEST(FileEdit, AnOutsideChangeThatDoesNotParseIsNeverWrittenOver) {
  for (const bool watcher_first : {false, true}) {
    SCOPED_TRACE(watcher_first ? "the watcher reads the broken file first" : "an edit reads the broken file first");
    ScratchDir dir;
    const auto path = dir / "outside.ofn";
    write_text(path, "Ontology(\n    Declaration(Class(<http://x/A>))\n)\n");
    auto m = new_shared_manager();
    auto find = [&] { return run_sync(run_find_axioms(m, FindAxioms{path.string(), "", 10, false, std::nullopt})); };
    ASSERT_TRUE(find());
    auto later = [&] {
      std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    };
    const std::string broken = "Ontology(\n    Declaration(Class(<http://x/B>)\n";
    write_text(path, broken);
    later();
    if (watcher_first) run_sync(watch_pass(m));
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto refused = run_sync(run_add_axiom(m, AddAxiom{path.string(), "Declaration(Class(<http://x/C>))"}));
      ASSERT_FALSE(refused) << attempt;
      const std::string shown = refused.error().message();
      EXPECT_TRUE(shown.starts_with("OWL parse error: " + path.string() +
                                    " was changed on disk and does not parse, so it is not edited until it parses "
                                    "again: Parsing Error: "))
          << shown;
      EXPECT_EQ(read_text(path), broken);
      run_sync(watch_pass(m));
    }
    // Reads go on with what memory holds.
    auto seen = find();
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->content.size(), 1u);
    EXPECT_EQ(seen->content[0].text, "Declaration(Class(<http://x/A>))");

    // Mended on disk, the file is read again and edited.
    write_text(path, "Ontology(\n    Declaration(Class(<http://x/B>))\n)\n");
    later();
    ASSERT_TRUE(run_sync(run_add_axiom(m, AddAxiom{path.string(), "Declaration(Class(<http://x/C>))"})));
    EXPECT_EQ(read_text(path), "Ontology(    Declaration(Class(<http://x/B>))\n    Declaration(Class(<http://x/C>))\n)\n");
  }
}

// While another process holds a file's lock, an edit of that file waits without holding the store: calls on
// other files are answered meanwhile, and the edit goes through once the lock is free.
TEST(FileEdit, WaitingForAnotherProcessHoldsUpNoOtherCall) {
  ScratchDir dir;
  const auto busy = dir / "busy.ofn";
  const auto other = dir / "other.ofn";
  write_text(busy, "Ontology()\n");
  write_text(other, "Ontology(\n    Declaration(Class(<http://x/A>))\n)\n");
  auto m = new_shared_manager();
  auto held = FileLock::acquire(busy, std::chrono::milliseconds(10));  // another open file: contends as a process
  ASSERT_TRUE(held && held->held());

  boost::asio::io_context io;  // one thread, as the store's loop of serve
  auto edit = boost::asio::co_spawn(io, run_add_axiom(m, AddAxiom{busy.string(), "Declaration(Class(<http://x/B>))"}),
                                    boost::asio::use_future);
  auto read = boost::asio::co_spawn(io, run_find_axioms(m, FindAxioms{other.string(), "", 10, false, std::nullopt}),
                                    boost::asio::use_future);
  std::thread loop([&] { io.run(); });
  EXPECT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the read waited for the edit";
  EXPECT_EQ(edit.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "the edit ignored the lock";
  *held = FileLock();
  ASSERT_EQ(edit.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  loop.join();
  auto added = edit.get();
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(read_text(busy), "Ontology(    Declaration(Class(<http://x/B>))\n)\n");
  auto found = read.get();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->content.size(), 1u);
}

// Writes below, at and above the buffer's size, in any mix, reach the file whole and in order.
TEST(AtomicFileWriter, SmallAndLargeWritesKeepTheirOrder) {
  const std::string big(100'000, 'b');
  const std::vector<std::vector<std::string>> cases = {
      {"a", big, "c"},
      {std::string(8191, 'x'), "y", std::string(8192, 'z')},
      {std::string(5000, 'p'), std::string(5000, 'q'), std::string(5000, 'r')},
      {big, big},
      {std::string(8192, 'e'), "", "f"},
  };
  ScratchDir dir;
  const auto path = dir / "w.txt";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto writer = AtomicFileWriter::open(path);
    ASSERT_TRUE(writer);
    std::string expected;
    for (const auto& piece : cases[i]) {
      EXPECT_TRUE(writer->write(piece));
      expected += piece;
    }
    auto stamp = writer->commit();
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, expected.size());
    EXPECT_EQ(read_text(path), expected);
  }
}

// A file many times the writers' buffers is saved whole: it reads back as what memory holds, in the written layout.
TEST(Save, ALargeFileIsWrittenWhole) {
  ScratchDir dir;
  for (const char* name : {"big.ofn", "big.rdf"}) {
    SCOPED_TRACE(name);
    const auto path = dir / name;
    std::string text = "Prefix(:=<http://example.org/big/>)\nOntology(<http://example.org/big>\n";
    for (int i = 0; i < 4000; ++i)
      text += "SubClassOf(:Class" + std::to_string(i) + " :Class" + std::to_string(i + 1) + ")\n";
    text += ")\n";
    write_text(path, text);
    if (std::string_view(name).ends_with(".rdf")) {
      // The same ontology as RDF/XML, so that the save goes through the RDF/XML writer.
      OntologyManager convert;
      auto source = convert.get_or_load(path.string(), false, false);
      ASSERT_TRUE(source);
      auto xml = (*source)->to_rdf_xml();
      ASSERT_TRUE(xml);
      write_text(path, *xml);
    }
    OntologyManager m;
    auto entry = m.get_or_load(path.string(), false, false);
    ASSERT_TRUE(entry);
    ASSERT_TRUE((*entry)->add_axiom("SubClassOf(<http://example.org/big/New> <http://example.org/big/Class0>)"));
    const std::string saved = read_text(path);
    EXPECT_GT(saved.size(), std::size_t{1} << 17);  // twice the functional writer's buffer
    if (!(*entry)->is_rdf_xml) {
      std::string expected;
      ASSERT_TRUE(owl2::write_functional_syntax((*entry)->written_order.index_of((*entry)->ontology),
                                                (*entry)->prefix_mapping, expected));
      EXPECT_EQ(saved, expected);
    } else {
      auto expected = (*entry)->to_rdf_xml();
      ASSERT_TRUE(expected);
      EXPECT_EQ(saved, *expected);
    }
    OntologyManager again;
    auto reread = again.get_or_load(path.string(), false, false);
    ASSERT_TRUE(reread);
    EXPECT_EQ(rendered(**reread), rendered(**entry));
    EXPECT_EQ((*reread)->ontology.size(), 4000u + 2u);  // the ontology ID, 4,000 axioms and the new one
  }
}

TEST(FileLock, ExcludesOtherHoldersAndFollowsTheFileThePathNames) {
  ScratchDir dir;
  const auto path = dir / "l.ofn";
  EXPECT_FALSE(FileLock::acquire(path, std::chrono::milliseconds(10))->held());  // no file, nothing held
  write_text(path, "Ontology()\n");
  auto first = FileLock::acquire(path, std::chrono::milliseconds(10));
  ASSERT_TRUE(first && first->held());
  // flock locks belong to the open file description: a second acquire in this process contends like another
  // process would.
  auto second = FileLock::acquire(path, std::chrono::milliseconds(50));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, "Timed out waiting for the lock on " + path.string());

  // A save replaces the file: the new one is not locked by the old lock.
  ASSERT_TRUE(replace_file(path, "Ontology()\n"));
  auto third = FileLock::acquire(path, std::chrono::milliseconds(10));
  EXPECT_TRUE(third && third->held());
  *first = FileLock();
}

}  // namespace
}  // namespace tavoro
