// RDF/XML output: the forward mapping's graph, one description element per subject, streamed through a buffer.
//
// The graph's triples are grouped by subject once (a counting sort that moves the triples themselves, so that each
// description reads its triples in one run), and what each IRI needs for writing (where its namespace ends, which
// of the fixed prefixes it has, whether its text needs escaping) is worked out once per IRI, not once per use.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "owl2/owl_to_rdf.hpp"
#include "owl2/rdf_vocabulary.hpp"
#include "owl2/rdf_xml.hpp"

namespace owl2 {

using namespace rdfvocab;

namespace {

bool name_start(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Where an IRI splits into a namespace and a local name that is an XML NCName; the local part is empty when none
// fits.
std::size_t qname_split(std::string_view iri) {
  std::size_t i = iri.size();
  while (i > 0 && name_char(static_cast<unsigned char>(iri[i - 1]))) --i;
  // A UTF-8 continuation byte cannot start the local name.
  while (i < iri.size() && (!name_start(static_cast<unsigned char>(iri[i])) ||
                            (static_cast<unsigned char>(iri[i]) & 0xC0) == 0x80))
    ++i;
  return i;
}

// Whether a byte is one that escaping looks at: a control character or one of & < > ".
bool special(unsigned char c) { return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"'; }

// Whether any of the eight bytes at `p` is special.
bool may_need_escape(const char* p) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  auto zero_byte = [&](std::uint64_t x) { return (x - ones) & ~x; };
  return (((w - ones * 0x20) & ~w) | zero_byte(w ^ (ones * '&')) | zero_byte(w ^ (ones * '<')) |
          zero_byte(w ^ (ones * '>')) | zero_byte(w ^ (ones * '"'))) &
         highs;
}

// The length of the run of bytes at the start of `s` that escaping leaves as they are.
std::size_t plain_run(std::string_view s) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step: a byte is special when it is at most 0x1F or equal to one of the four.
  const __m128i controls = _mm_set1_epi8(0x1F), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                gt = _mm_set1_epi8('>'), quot = _mm_set1_epi8('"');
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, controls), x), _mm_cmpeq_epi8(x, amp)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lt), _mm_cmpeq_epi8(x, gt)), _mm_cmpeq_epi8(x, quot)));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
#endif
  while (i + 8 <= s.size() && !may_need_escape(s.data() + i)) i += 8;
  while (i < s.size() && !special(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// Bytes gathered in a fixed buffer and handed to the sink a buffer at a time. Writes of bounded size ask for room
// first and then copy without checks.
class XmlOut {
 public:
  explicit XmlOut(ByteSink& sink) : sink_(sink), buf_(new char[kBuffer]), at_(buf_.get()), end_(at_ + kBuffer) {}

  bool ok() const { return ok_; }
  bool invalid_text() const { return invalid_; }

  // Room for `n` more bytes (n at most kBuffer).
  void room(std::size_t n) {
    if (n > free()) [[unlikely]]
      flush();
  }
  // Appends after room().
  void put(std::string_view s) {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  template <std::size_t N>
  void put(const char (&s)[N]) {
    std::memcpy(at_, s, N - 1);
    at_ += N - 1;
  }
  void put_number(std::uint32_t n) { at_ = std::to_chars(at_, at_ + 10, n).ptr; }

  // Appends a constant text.
  template <std::size_t N>
  void lit(const char (&s)[N]) {
    room(N - 1);
    put(s);
  }
  // Appends bytes of any length.
  void raw(std::string_view s) {
    if (s.size() > free()) [[unlikely]] {
      raw_long(s);
      return;
    }
    put(s);
  }
  [[gnu::noinline]] void raw_long(std::string_view s) {
    flush();
    if (s.size() > kBuffer) {
      if (ok_ && !sink_.write(s)) ok_ = false;
      return;
    }
    put(s);
  }
  void flush() {
    const auto used = static_cast<std::size_t>(at_ - buf_.get());
    if (used > 0 && ok_ && !sink_.write(std::string_view(buf_.get(), used))) ok_ = false;
    at_ = buf_.get();
  }

  // Appends `s` escaped for element content (attribute = false) or a double-quoted attribute value. A control
  // character that XML 1.0 cannot hold is kept and marks the text invalid.
  void escaped(std::string_view s, bool attribute) {
    while (!s.empty()) {
      const std::size_t n = std::min(s.size(), kEscapeChunk);
      room(n * kLongestEscape);
      std::string_view chunk = s.substr(0, n);
      while (!chunk.empty()) {
        const std::size_t plain = plain_run(chunk);
        put(chunk.substr(0, plain));
        chunk.remove_prefix(plain);
        if (chunk.empty()) break;
        const auto c = static_cast<unsigned char>(chunk.front());
        chunk.remove_prefix(1);
        switch (c) {
          case '&': put("&amp;"); break;
          case '<': put("&lt;"); break;
          case '>': put("&gt;"); break;
          case '"': put(attribute ? "&quot;" : "\""); break;
          case '\r': put("&#xD;"); break;
          case '\n': put(attribute ? "&#xA;" : "\n"); break;
          case '\t': put(attribute ? "&#x9;" : "\t"); break;
          default:
            invalid_ = true;
            *at_++ = static_cast<char>(c);
        }
      }
      s.remove_prefix(n);
    }
  }

 private:
  static constexpr std::size_t kBuffer = 1 << 18;  // few writes to a file, and still within the L2 cache

  std::size_t free() const { return static_cast<std::size_t>(end_ - at_); }
  static constexpr std::size_t kEscapeChunk = 2048;  // input bytes escaped per request for room
  static constexpr std::size_t kLongestEscape = 6;   // "&quot;"

  ByteSink& sink_;
  std::unique_ptr<char[]> buf_;
  char* at_;
  char* end_;
  bool ok_ = true;
  bool invalid_ = false;
};

// The namespace of an IRI as the writer treats it: one of the root element's, rdfs (declared where it is used, always
// as "rdfs"), or another (declared where it is used as "ns<k>").
enum class NsKind : std::uint8_t { Unknown, Rdf, Owl, Swrl, Rdfs, Other };

constexpr std::string_view fixed_prefix(NsKind k) {
  switch (k) {
    case NsKind::Rdf: return "rdf";
    case NsKind::Owl: return "owl";
    case NsKind::Swrl: return "swrl";
    case NsKind::Rdfs: return "rdfs";
    default: return {};
  }
}

// What writing an IRI needs, worked out on its first use: whether its text needs escaping in an attribute (for
// every IRI), and where its local name starts and which namespace it has (for predicates and types).
struct IriForm {
  enum Plain : std::uint8_t { Unknown, Yes, No };
  std::uint32_t split = 0;  // the length of its namespace
  std::uint32_t qname = 0;  // for a predicate with a fixed prefix, 1 + its element name's place in Writer::qnames
  NsKind ns = NsKind::Unknown;
  Plain plain = Unknown;
};

struct Writer {
  const RdfOutGraph& g;
  XmlOut out;
  std::vector<IriForm> forms;

  Writer(const RdfOutGraph& graph, ByteSink& sink) : g(graph), out(sink), forms(graph.iris.size()) {}

  const IriForm& name_form(std::uint32_t term) {
    const std::uint32_t i = RdfOutGraph::index(term);
    IriForm& f = forms[i];
    if (f.ns == NsKind::Unknown) {
      const std::string_view iri = g.iris[i];
      f.split = static_cast<std::uint32_t>(qname_split(iri));
      const std::string_view ns = iri.substr(0, f.split);
      f.ns = ns == rdf_ns ? NsKind::Rdf
             : ns == owl_ns ? NsKind::Owl
             : ns == swrl_ns ? NsKind::Swrl
             : ns == rdfs_ns ? NsKind::Rdfs
                             : NsKind::Other;
    }
    return f;
  }
  std::string_view ns_of(std::uint32_t term) {
    return g.iris[RdfOutGraph::index(term)].substr(0, name_form(term).split);
  }
  std::string_view local_of(std::uint32_t term) {
    return g.iris[RdfOutGraph::index(term)].substr(name_form(term).split);
  }

  // Whether the text of IRI `term` needs no escaping in an attribute.
  bool plain(std::uint32_t term) {
    IriForm& f = forms[RdfOutGraph::index(term)];
    if (f.plain == IriForm::Unknown) {
      const std::string_view iri = g.iris[RdfOutGraph::index(term)];
      f.plain = plain_run(iri) == iri.size() ? IriForm::Yes : IriForm::No;
    }
    return f.plain == IriForm::Yes;
  }

  void iri_value(std::uint32_t term) {
    const std::string_view iri = g.iris[RdfOutGraph::index(term)];
    if (plain(term)) {
      out.raw(iri);
    } else {
      out.escaped(iri, true);
    }
  }

  // The attribute naming `term` as a node: rdf:about or rdf:nodeID (with rdf:resource for objects).
  void node_attribute(std::uint32_t term, bool object) {
    if (RdfOutGraph::kind(term) == RdfOutGraph::kIri) {
      if (object) {
        out.lit(" rdf:resource=\"");
      } else {
        out.lit(" rdf:about=\"");
      }
      iri_value(term);
      out.lit("\"");
      return;
    }
    out.room(32);
    out.put(" rdf:nodeID=\"b");
    out.put_number(RdfOutGraph::index(term));
    out.put("\"");
  }

  // The namespaces declared on the current description's start tag, in the order its predicates first use them.
  std::vector<std::string_view> local;
  std::vector<std::uint8_t> local_plain;  // whether local[k] needs no escaping

  // The element name of predicate `p` ("prefix:local"); its namespace, when not a root one, is in `local`.
  void element_name(std::uint32_t p) {
    IriForm& f = forms[RdfOutGraph::index(p)];  // name_form has been asked for p
    if (f.ns == NsKind::Other) {
      namespace_prefix(static_cast<std::size_t>(std::find(local.begin(), local.end(), ns_of(p)) - local.begin()));
      out.lit(":");
      out.raw(local_of(p));
      return;
    }
    if (f.qname == 0) {
      std::string name(fixed_prefix(f.ns));
      name += ':';
      name += local_of(p);
      qnames.push_back(std::move(name));
      f.qname = static_cast<std::uint32_t>(qnames.size());
    }
    out.raw(qnames[f.qname - 1]);
  }
  // Element names of predicates with a fixed prefix; few, and used over and over.
  std::deque<std::string> qnames;
  // The prefix of local[k]: "rdfs" for rdfs, "ns<k>" for the others.
  void namespace_prefix(std::size_t k) {
    if (local[k] == rdfs_ns) {
      out.lit("rdfs");
      return;
    }
    out.room(16);
    out.put("ns");
    out.put_number(static_cast<std::uint32_t>(k));
  }

  std::expected<void, OwlLibraryError> run() {
    out.lit("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rdf:RDF xmlns:rdf=\"");
    out.raw(rdf_ns);
    out.lit("\"\n    xmlns:owl=\"");
    out.raw(owl_ns);
    out.lit("\"\n    xmlns:swrl=\"");
    out.raw(swrl_ns);
    out.lit("\">\n");

    // Group the triples by subject, in the order of the triples within each (a counting sort over subject slots;
    // blank nodes after IRIs). After the scatter, ends[s] is where the triples of slot s end.
    struct Arc {
      std::uint32_t p, o;
    };
    const std::size_t n_iri = g.iris.size();
    const std::size_t slots = n_iri + g.blank_count;
    auto slot = [&](std::uint32_t t) {
      return RdfOutGraph::kind(t) == RdfOutGraph::kIri ? RdfOutGraph::index(t) : n_iri + RdfOutGraph::index(t);
    };
    std::vector<std::uint32_t> ends(slots + 1, 0);
    for (const auto& t : g.triples) ++ends[slot(t.s) + 1];
    for (std::size_t i = 0; i < slots; ++i) ends[i + 1] += ends[i];
    std::vector<Arc> arcs(g.triples.size());
    for (const auto& t : g.triples) arcs[ends[slot(t.s)]++] = Arc{t.p, t.o};

    std::uint32_t b = 0;
    for (std::size_t s = 0; s < slots; b = ends[s], ++s) {
      const std::uint32_t e = ends[s];
      if (b == e) continue;
      const std::uint32_t subject = s < n_iri ? RdfOutGraph::kIri | static_cast<std::uint32_t>(s)
                                              : RdfOutGraph::kBlank | static_cast<std::uint32_t>(s - n_iri);

      // A typed node element for the first rdf:type in the owl or swrl namespace.
      std::uint32_t typed = UINT32_MAX;
      for (std::uint32_t i = b; i < e; ++i) {
        const Arc& a = arcs[i];
        if (a.p != id(V::rdf_type) || RdfOutGraph::kind(a.o) != RdfOutGraph::kIri) continue;
        const IriForm& f = name_form(a.o);
        if ((f.ns != NsKind::Owl && f.ns != NsKind::Swrl) || local_of(a.o).empty()) continue;
        typed = i;
        break;
      }

      local.clear();
      local_plain.clear();
      for (std::uint32_t i = b; i < e; ++i) {
        const std::uint32_t p = arcs[i].p;
        const IriForm& f = name_form(p);
        if (f.split == 0 || local_of(p).empty()) {
          return std::unexpected(OwlLibraryError{OwlErrorKind::Validity,
                                                 "IRI cannot be written as an RDF/XML property name",
                                                 std::string(g.iris[RdfOutGraph::index(p)])});
        }
        if (f.ns != NsKind::Other && f.ns != NsKind::Rdfs) continue;
        const std::string_view ns = ns_of(p);
        if (std::find(local.begin(), local.end(), ns) == local.end()) {
          local.push_back(ns);
          // The namespace of an IRI that needs no escaping needs none either.
          local_plain.push_back(plain(p));
        }
      }

      auto node_element = [&] {
        if (typed == UINT32_MAX) {
          out.lit("rdf:Description");
          return;
        }
        out.raw(fixed_prefix(name_form(arcs[typed].o).ns));
        out.lit(":");
        out.raw(local_of(arcs[typed].o));
      };
      out.lit("  <");
      node_element();
      node_attribute(subject, false);
      for (std::size_t k = 0; k < local.size(); ++k) {
        out.lit(" xmlns:");
        namespace_prefix(k);
        out.lit("=\"");
        if (local_plain[k]) {
          out.raw(local[k]);
        } else {
          out.escaped(local[k], true);
        }
        out.lit("\"");
      }
      if (typed != UINT32_MAX && e - b == 1) {
        out.lit("/>\n");
        continue;
      }
      out.lit(">\n");
      for (std::uint32_t i = b; i < e; ++i) {
        if (i == typed) continue;
        const Arc& a = arcs[i];
        out.lit("    <");
        element_name(a.p);
        if (RdfOutGraph::kind(a.o) != RdfOutGraph::kLiteral) {
          node_attribute(a.o, true);
          out.lit("/>\n");
          continue;
        }
        const auto& l = g.literals[RdfOutGraph::index(a.o)];
        if (!l.lang.empty()) {
          out.lit(" xml:lang=\"");
          out.escaped(l.lang, true);
          out.lit("\"");
        } else if (!l.datatype.empty()) {
          out.lit(" rdf:datatype=\"");
          out.escaped(l.datatype, true);
          out.lit("\"");
        }
        out.lit(">");
        out.escaped(l.text, false);
        out.lit("</");
        element_name(a.p);
        out.lit(">\n");
      }
      out.lit("  </");
      node_element();
      out.lit(">\n");
      if (!out.ok()) break;
    }
    out.lit("</rdf:RDF>\n");
    if (out.invalid_text())
      return std::unexpected(
          OwlLibraryError::parsing("a literal holds a control character that XML 1.0 cannot represent"));
    out.flush();
    if (!out.ok()) return std::unexpected(OwlLibraryError::io("could not write the RDF/XML document"));
    return {};
  }
};

}  // namespace

std::expected<void, OwlLibraryError> write_rdf_xml(const ComponentIndex& index, ByteSink& sink) {
  RdfOutGraph graph = map_owl_to_rdf(index);
  Writer w(graph, sink);
  return w.run();
}

}  // namespace owl2
