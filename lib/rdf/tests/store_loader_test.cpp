// Loading RDF/XML into a store in pieces must leave the store exactly as the whole reading does: the same terms
// under the same ids, the same triples, the same blank-node identity, and for a bad document the same error at the
// same place with the same triples read before it. Each document is cut in every place, in the places marked with
// '|' (top-level boundaries, which must be read in pieces) and where the loader's own cutter cuts.
#include "rdf/store_loader.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "rdf/rdfxml_pieces.hpp"
#include "rdf/xml_tokenizer.hpp"

namespace {

using rdf::MemoryStore;

struct Loaded {
  std::expected<std::size_t, rdf::ParseError> result;
  std::unique_ptr<MemoryStore> store = std::make_unique<MemoryStore>();
};

// Loads `text` whole (no cuts) or in the pieces between `cuts`, on up to four threads.
Loaded load(std::string_view text, std::vector<std::size_t> cuts, const char* prefix = "d") {
  Loaded out;
  rdf::StoreLoadOptions options;
  options.blank_node_prefix = prefix;
  options.threads = 4;
  options.cuts = std::move(cuts);
  out.result = rdf::load_rdf_xml(*out.store, text, "http://e/doc", options);
  return out;
}

// Loads `text` into `store`, whole or in the pieces between `cuts`, which must then be read in pieces.
void load_into(MemoryStore& store, std::string_view text, std::vector<std::size_t> cuts, const char* prefix) {
  rdf::StoreLoadOptions options;
  options.blank_node_prefix = prefix;
  options.threads = 4;
  options.cuts = std::move(cuts);
  const std::size_t pieces = std::max<std::size_t>(options.cuts.size(), 2) - 1;
  auto read = rdf::load_rdf_xml(store, text, "http://e/doc", options);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, pieces);
}

// Every term under the same id, found again by its text, and the same triples.
::testing::AssertionResult same_store(const MemoryStore& a, const MemoryStore& b) {
  if (a.term_count() != b.term_count())
    return ::testing::AssertionFailure() << a.term_count() << " terms against " << b.term_count();
  for (rdf::TermId id = 1; id <= a.term_count(); ++id) {
    if (a.term(id) != b.term(id))
      return ::testing::AssertionFailure() << "term " << id << ": '" << a.term(id).value << "' against '"
                                           << b.term(id).value << "'";
    if (b.find(b.term(id)) != id) return ::testing::AssertionFailure() << "term " << id << " is not found again";
  }
  const auto ta = a.match(rdf::no_term, rdf::no_term, rdf::no_term);
  const auto tb = b.match(rdf::no_term, rdf::no_term, rdf::no_term);
  if (!std::equal(ta.begin(), ta.end(), tb.begin(), tb.end()))
    return ::testing::AssertionFailure() << ta.size() << " triples against " << tb.size() << ", or different ones";
  return ::testing::AssertionSuccess();
}

// The same store, or the same error and the same triples read before it.
::testing::AssertionResult same_outcome(const Loaded& whole, const Loaded& pieces) {
  if (whole.result.has_value() != pieces.result.has_value())
    return ::testing::AssertionFailure() << (whole.result ? "whole reading succeeded" : "whole reading failed")
                                         << ", not the reading in pieces";
  if (!whole.result && whole.result.error().display() != pieces.result.error().display())
    return ::testing::AssertionFailure() << whole.result.error().display() << " against "
                                         << pieces.result.error().display();
  return same_store(*whole.store, *pieces.store);
}

// Where the root's content starts: the first boundary.
std::size_t content_start(std::string_view text) {
  rdf::XmlTokenizer tokens(text);
  while (tokens.next() != rdf::XmlToken::StartElement) {
  }
  return tokens.offset();
}

struct Marked {
  std::string text;
  std::vector<std::size_t> marks;  // where '|' stood
};

Marked unmark(std::string_view marked) {
  Marked out;
  for (char c : marked) {
    if (c == '|') {
      out.marks.push_back(out.text.size());
    } else {
      out.text.push_back(c);
    }
  }
  return out;
}

std::vector<std::size_t> bounds(std::size_t content, std::vector<std::size_t> cuts, std::size_t size) {
  cuts.insert(cuts.begin(), content);
  cuts.push_back(size);
  return cuts;
}

const std::string kRoot =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"http://e/\"";

struct Case {
  const char* name;
  std::string marked;  // the document, '|' where a top-level element starts
  bool in_pieces = true;  // whether a good document cut at its marks is read in pieces
};

std::vector<Case> good_cases() {
  return {
      {"IRIs and literals, one language tag in two spellings",
       kRoot + ">\n"
               "  |<rdf:Description rdf:about=\"http://e/a\"><ex:p rdf:resource=\"http://e/b\"/>"
               "<ex:q xml:lang=\"EN\">x</ex:q></rdf:Description>\n"
               "  |<ex:T rdf:about=\"http://e/b\"><ex:p rdf:resource=\"http://e/a\"/><ex:q xml:lang=\"en\">x</ex:q>"
               "<ex:r rdf:datatype=\"http://e/int\">1</ex:r></ex:T>\n"
               "  |<rdf:Description rdf:about=\"http://e/c\" ex:q=\"y\"/>\n"
               "</rdf:RDF>\n"},
      // "lonely" is numbered in the second element but used in a triple only in the fourth; "b05" is not "b5".
      {"blank nodes, rdf:nodeID shared across pieces",
       kRoot + ">\n"
               "  |<rdf:Description rdf:nodeID=\"b5\"><ex:p rdf:nodeID=\"n1\"/>"
               "<ex:q><rdf:Description><ex:r>v</ex:r></rdf:Description></ex:q></rdf:Description>\n"
               "  |<rdf:Description rdf:nodeID=\"lonely\"/>\n"
               "  |<rdf:Description rdf:about=\"http://e/a\"><ex:p rdf:nodeID=\"b5\"/>"
               "<ex:l rdf:parseType=\"Collection\"><rdf:Description rdf:about=\"http://e/x\"/><rdf:Description/>"
               "</ex:l></rdf:Description>\n"
               "  |<rdf:Description rdf:nodeID=\"n1\"><ex:p rdf:nodeID=\"lonely\"/>"
               "<ex:s rdf:parseType=\"Resource\"><ex:t>w</ex:t></ex:s></rdf:Description>\n"
               "  |<rdf:Description rdf:nodeID=\"b05\"><ex:p rdf:nodeID=\"b5\"/><ex:p rdf:nodeID=\"b99999999\"/>"
               "</rdf:Description>\n"
               "  |<rdf:Description rdf:nodeID=\"b99999999\"/>\n"
               "</rdf:RDF>\n"},
      {"xml:base and xml:lang on the root, rdf:ID",
       kRoot + " xml:base=\"http://base/doc\" xml:lang=\"de\">\n"
               "  |<rdf:Description rdf:about=\"a\"><ex:p>text</ex:p></rdf:Description>\n"
               "  |<rdf:Description rdf:ID=\"i1\" ex:q=\"attr\"><ex:p rdf:ID=\"stmt\">reified</ex:p>"
               "</rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"#frag\" xml:lang=\"fr\"><ex:p>autre</ex:p></rdf:Description>\n"
               "</rdf:RDF>\n"},
      {"entities declared in a DOCTYPE",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE rdf:RDF [<!ENTITY e \"http://e/\"><!ENTITY w \"word\">]>\n" + kRoot +
           ">\n"
           "  |<rdf:Description rdf:about=\"&e;a\"><ex:p>&w; and &w;</ex:p></rdf:Description>\n"
           "  |<rdf:Description rdf:about=\"&e;b\"><ex:p rdf:resource=\"&e;a\"/></rdf:Description>\n"
           "</rdf:RDF>\n"},
      // Lines that look like top-level start tags inside a comment, an XML literal and a CDATA section.
      {"comments, CDATA and look-alikes between and inside top-level elements",
       "<!-- before the root -->\n" + kRoot +
           ">\n"
           "  <!-- a comment with\n"
           "  <rdf:Description rdf:about=\"http://e/fake\"/> inside -->\n"
           "  |<rdf:Description rdf:about=\"http://e/a\"><ex:p rdf:parseType=\"Literal\">\n"
           "  <ex:b>bold</ex:b>\n"
           "  </ex:p><ex:q><![CDATA[\n"
           "  <not-markup/>]]></ex:q></rdf:Description>\n"
           "  <![CDATA[ ]]>\n"
           "  |<rdf:Description rdf:about=\"http://e/b\" ex:note=\"a > b &#10;  &lt;c\"/>\n"
           "  <!-- after -->\n"
           "</rdf:RDF>\n"
           "<!-- after the root -->\n"},
      // The fast tokenizer leaves processing instructions to expat, so no piece with one reads.
      {"a processing instruction between top-level elements",
       kRoot + ">\n"
               "  |<rdf:Description rdf:about=\"http://e/a\"><ex:p>1</ex:p></rdf:Description>\n"
               "  <?pi data?>\n"
               "  |<rdf:Description rdf:about=\"http://e/b\"><ex:p>2</ex:p></rdf:Description>\n"
               "</rdf:RDF>\n",
       false},
      // Its children are property elements, which number rdf:li among them: not cut.
      {"a node element as the root",
       "<ex:Thing xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"http://e/\">\n"
       "  |<rdf:li>1</rdf:li>\n"
       "  |<rdf:li>2</rdf:li>\n"
       "</ex:Thing>\n",
       false},
  };
}

std::vector<Case> bad_cases() {
  return {
      {"an error in the third piece",
       kRoot + ">\n"
               "  |<rdf:Description rdf:about=\"http://e/a\"><ex:p>1</ex:p></rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"http://e/b\"><ex:p>2</ex:p></rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"http://e/c\">\n    <ex:p rdf:about=\"http://e/x\"/>\n"
               "  </rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"http://e/d\"><ex:p>4</ex:p></rdf:Description>\n"
               "</rdf:RDF>\n"},
      {"XML that is not well-formed in the third piece",
       kRoot + ">\n"
               "  |<rdf:Description rdf:about=\"http://e/a\"><ex:p>1</ex:p></rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"http://e/b\"><ex:p>2</ex:p></rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"http://e/c\"><ex:p>3</ex:q></rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"http://e/d\"><ex:p>4</ex:p></rdf:Description>\n"
               "</rdf:RDF>\n"},
      // Each piece alone is fine.
      {"one rdf:ID in two pieces",
       kRoot + ">\n"
               "  |<rdf:Description rdf:ID=\"same\"><ex:p>1</ex:p></rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"http://e/b\"><ex:p>2</ex:p></rdf:Description>\n"
               "  |<rdf:Description rdf:ID=\"same\"><ex:p>3</ex:p></rdf:Description>\n"
               "</rdf:RDF>\n"},
      {"the root not closed",
       kRoot + ">\n"
               "  |<rdf:Description rdf:about=\"http://e/a\"><ex:p>1</ex:p></rdf:Description>\n"
               "  |<rdf:Description rdf:about=\"http://e/b\"><ex:p>2</ex:p></rdf:Description>\n"},
      // The second is a piece that reads on its own.
      {"an element and another end tag after the root",
       kRoot + ">\n"
               "  |<rdf:Description rdf:about=\"http://e/a\"><ex:p>1</ex:p></rdf:Description>\n"
               "</rdf:RDF>\n"
               "  |<rdf:Description rdf:about=\"http://e/b\"><ex:p>2</ex:p></rdf:Description>\n"
               "</rdf:RDF>\n"},
  };
}

// Two pieces cut in every place; every set of the marked boundaries, which must be read in pieces when the
// document is good.
void check_every_cut(const Case& c, bool good) {
  const Marked doc = unmark(c.marked);
  const Loaded whole = load(doc.text, {});
  ASSERT_EQ(whole.result.has_value(), good) << c.name;
  const std::size_t content = content_start(doc.text);
  for (std::size_t at = content; at <= doc.text.size(); ++at) {
    const Loaded pieces = load(doc.text, bounds(content, {at}, doc.text.size()));
    ASSERT_TRUE(same_outcome(whole, pieces)) << c.name << ", cut at " << at;
  }
  const std::size_t subsets = std::size_t{1} << doc.marks.size();
  for (std::size_t set = 1; set < subsets; ++set) {
    std::vector<std::size_t> cuts;
    for (std::size_t k = 0; k < doc.marks.size(); ++k) {
      if (set >> k & 1) cuts.push_back(doc.marks[k]);
    }
    const Loaded pieces = load(doc.text, bounds(content, cuts, doc.text.size()));
    ASSERT_TRUE(same_outcome(whole, pieces)) << c.name << ", marked cuts " << set;
    if (good && c.in_pieces) {
      EXPECT_EQ(*pieces.result, cuts.size() + 1) << c.name << ", marked cuts " << set << " were not read in pieces";
    }
  }
}

TEST(StoreLoader, GoodDocumentsCutAnywhereLoadAsWhole) {
  for (const Case& c : good_cases()) check_every_cut(c, true);
}

TEST(StoreLoader, BadDocumentsCutAnywhereGiveTheWholeReadingsError) {
  for (const Case& c : bad_cases()) check_every_cut(c, false);
}

// Bounds that do not start where the root's content does, or do not end at the document's end, or go backwards,
// leave the document to the whole reading.
TEST(StoreLoader, BoundsThatDoNotCoverTheContentAreNotUsed) {
  const Marked doc = unmark(good_cases()[0].marked);
  const Loaded whole = load(doc.text, {});
  const std::size_t content = content_start(doc.text), size = doc.text.size();
  const std::vector<std::vector<std::size_t>> wrong = {
      {doc.marks[1], doc.marks[2], size},
      {content - 1, doc.marks[1], size},
      {content, doc.marks[1], size - 1},
      {content, doc.marks[2], doc.marks[1], size},
  };
  for (const auto& b : wrong) {
    const Loaded pieces = load(doc.text, b);
    ASSERT_TRUE(pieces.result);
    EXPECT_EQ(*pieces.result, 1u);
    EXPECT_TRUE(same_outcome(whole, pieces));
  }
}

// The second document into the same store finds the first one's terms there; blank nodes of the two never meet.
TEST(StoreLoader, DocumentsLoadedIntoOneStoreShareTermsButNotBlankNodes) {
  const Marked first = unmark(good_cases()[1].marked);
  const Marked second = unmark(good_cases()[0].marked);
  MemoryStore whole, pieces;
  load_into(whole, first.text, {}, "p");
  load_into(whole, second.text, {}, "q");
  load_into(whole, first.text, {}, "r");
  load_into(pieces, first.text, bounds(content_start(first.text), first.marks, first.text.size()), "p");
  load_into(pieces, second.text, bounds(content_start(second.text), second.marks, second.text.size()), "q");
  load_into(pieces, first.text, bounds(content_start(first.text), first.marks, first.text.size()), "r");
  EXPECT_TRUE(same_store(whole, pieces));
}

// Every piece reads with the whole document's budget for entity expansion; together they must keep within it, or
// the document is read whole, here by expat, which refuses to amplify its input so many times. Each element alone
// expands to a little less than the document's size.
TEST(StoreLoader, EntityExpansionIsBudgetedForTheWholeDocument) {
  std::string text = "<!DOCTYPE rdf:RDF [<!ENTITY x \"" + std::string(1000, 'x') + "\">]>\n<!--" +
                     std::string(5000, ' ') + "-->\n" + kRoot + ">\n";
  std::string refs;
  for (int i = 0; i < 50; ++i) refs += "&x;";
  std::vector<std::size_t> cuts{content_start(text)};
  for (int i = 0; i < 200; ++i) {
    text += "  ";
    if (i > 0) cuts.push_back(text.size());
    text += "<rdf:Description rdf:about=\"http://e/" + std::to_string(i) + "\"><ex:p>" + refs +
            "</ex:p></rdf:Description>\n";
  }
  text += "</rdf:RDF>\n";
  cuts.push_back(text.size());
  const Loaded whole = load(text, {});
  ASSERT_FALSE(whole.result);
  EXPECT_NE(whole.result.error().display().find("amplification"), std::string::npos) << whole.result.error().display();
  EXPECT_TRUE(same_outcome(whole, load(text, cuts)));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The ontologies of the corpus, cut by the loader itself for eight threads.
TEST(StoreLoader, CorpusOntologiesLoadInPiecesAsWhole) {
  const std::string dir = TAVORO_TEST_TMP;
  std::filesystem::create_directories(dir);
  const std::string corpus = TAVORO_CORPUS_DIR "/ontologies/";
  const std::string galen = dir + "/store-loader-galen-el.rdf";
  ASSERT_EQ(std::system(("gzip -dc " + corpus + "galen-el.rdf.gz > " + galen + ".part && mv " + galen + ".part " +
                         galen).c_str()),
            0);
  for (const std::string& path : {galen, corpus + "pizza.owl", corpus + "bfo-core.owl", corpus + "iao.owl",
                                  corpus + "ro.owl", corpus + "obi-edit.owl", corpus + "pato-base.owl"}) {
    const std::string text = read_file(path);
    ASSERT_FALSE(text.empty()) << path;
    rdf::StoreLoadOptions options;
    options.threads = 1;
    MemoryStore whole;
    ASSERT_TRUE(rdf::load_rdf_xml(whole, text, "", options)) << path;
    options.threads = 8;
    options.piece_bytes = text.size() / 8;
    MemoryStore pieces;
    auto read = rdf::load_rdf_xml(pieces, text, "", options);
    ASSERT_TRUE(read) << path;
    EXPECT_GE(*read, 8u) << path;
    EXPECT_TRUE(same_store(whole, pieces)) << path;
  }
}

// The W3C suite's documents, good and bad, cut wherever the loader's cutter finds a boundary.
TEST(StoreLoader, W3cDocumentsLoadInPiecesAsWhole) {
  std::size_t in_pieces = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TAVORO_CORPUS_DIR "/w3c/rdf-xml")) {
    if (entry.path().extension() != ".rdf") continue;
    const std::string text = read_file(entry.path());
    const std::vector<std::size_t> cuts = rdf::cut_rdf_xml(text, text.size());
    if (cuts.empty()) continue;
    const Loaded whole = load(text, {});
    const Loaded pieces = load(text, cuts);
    ASSERT_TRUE(same_outcome(whole, pieces)) << entry.path();
    if (pieces.result && *pieces.result > 1) ++in_pieces;
  }
  EXPECT_GT(in_pieces, 20u);
}

// Damaged copies of a real document, cut by the loader's cutter: the same store, or the same error.
TEST(StoreLoader, DamagedDocumentsLoadInPiecesAsWhole) {
  const std::string original = read_file(TAVORO_CORPUS_DIR "/ontologies/pizza.owl");
  ASSERT_FALSE(original.empty());
  std::mt19937 rng(20261217);
  std::size_t in_pieces = 0, failed = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text = original;
    static const char kDamage[] = "<>&;\"'=/: x\n";
    for (int k = 0; k < 2; ++k) {
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
      text[at] = kDamage[rng() % (sizeof kDamage - 1)];
    }
    const Loaded whole = load(text, {});
    const Loaded pieces = load(text, rdf::cut_rdf_xml(text, 6));
    ASSERT_TRUE(same_outcome(whole, pieces)) << "round " << round;
    if (pieces.result && *pieces.result > 1) ++in_pieces;
    if (!pieces.result) ++failed;
  }
  EXPECT_GT(in_pieces, 0u);
  EXPECT_GT(failed, 0u);
}

}  // namespace
