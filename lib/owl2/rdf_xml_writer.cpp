// RDF/XML output: the forward mapping's graph, one description element per subject, streamed through a buffer.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "owl2/owl_to_rdf.hpp"
#include "owl2/rdf_vocabulary.hpp"
#include "owl2/rdf_xml.hpp"

namespace owl2 {

using namespace rdfvocab;

namespace {

bool name_start(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Splits an IRI into a namespace and a local name that is an XML NCName; the local part is empty when none fits.
std::pair<std::string_view, std::string_view> split_qname(std::string_view iri) {
  std::size_t i = iri.size();
  while (i > 0 && name_char(static_cast<unsigned char>(iri[i - 1]))) --i;
  // A UTF-8 continuation byte cannot start the local name.
  while (i < iri.size() && (!name_start(static_cast<unsigned char>(iri[i])) ||
                            (static_cast<unsigned char>(iri[i]) & 0xC0) == 0x80))
    ++i;
  return {iri.substr(0, i), iri.substr(i)};
}

// Bytes gathered in a fixed buffer by plain copies and handed to the sink a buffer at a time.
class XmlOut {
 public:
  explicit XmlOut(ByteSink& sink) : sink_(sink), buf_(new char[kBuffer]) {}

  bool ok() const { return ok_; }
  const std::string& error_text() const { return error_; }

  void raw(std::string_view s) {
    if (s.size() > kBuffer - used_) {
      flush();
      if (s.size() > kBuffer) {
        if (ok_ && !sink_.write(s)) fail_io();
        return;
      }
    }
    std::memcpy(buf_.get() + used_, s.data(), s.size());
    used_ += s.size();
  }
  void flush() {
    if (used_ > 0 && ok_ && !sink_.write(std::string_view(buf_.get(), used_))) fail_io();
    used_ = 0;
  }

  // Appends `s` escaped for element content (attribute = false) or a double-quoted attribute value.
  void escaped(std::string_view s, bool attribute) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Eight bytes at a time past those that are written as they are (most IRIs hold none of the others).
      while (i + 8 <= s.size() && !may_need_escape(s.data() + i)) i += 8;
      if (i == s.size()) break;
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c > '>') continue;
      const char* rep = nullptr;
      switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = attribute ? "&quot;" : nullptr; break;
        case '\r': rep = "&#xD;"; break;
        case '\n': rep = attribute ? "&#xA;" : nullptr; break;
        case '\t': rep = attribute ? "&#x9;" : nullptr; break;
        default:
          if (c < 0x20) {
            invalid_ = true;
            continue;
          }
      }
      if (!rep) continue;
      raw(s.substr(start, i - start));
      raw(rep);
      start = i + 1;
    }
    raw(s.substr(start));
  }

  bool invalid_text() const { return invalid_; }

  // Whether any of the eight bytes at `p` is a control character or one of & < > ".
  static bool may_need_escape(const char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    auto zero_byte = [&](std::uint64_t x) { return (x - ones) & ~x; };
    return (((w - ones * 0x20) & ~w) | zero_byte(w ^ (ones * '&')) | zero_byte(w ^ (ones * '<')) |
            zero_byte(w ^ (ones * '>')) | zero_byte(w ^ (ones * '"'))) &
           highs;
  }

 private:
  static constexpr std::size_t kBuffer = 1 << 14;

  void fail_io() {
    ok_ = false;
    error_ = "could not write the RDF/XML document";
  }

  ByteSink& sink_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  bool ok_ = true;
  bool invalid_ = false;
  std::string error_;
};

struct Writer {
  const RdfOutGraph& g;
  XmlOut out;

  Writer(const RdfOutGraph& graph, ByteSink& sink) : g(graph), out(sink), split_at(graph.iris.size(), 0) {}

  void node_id(std::uint32_t term) {
    char buf[16] = {'b'};
    const auto end = std::to_chars(buf + 1, buf + sizeof buf, RdfOutGraph::index(term)).ptr;
    out.raw(std::string_view(buf, static_cast<std::size_t>(end - buf)));
  }

  // The split of each IRI into namespace and local name, made once per IRI: predicates and types repeat a lot.
  std::vector<std::uint32_t> split_at;  // namespace length + 1; 0 when not split yet
  std::pair<std::string_view, std::string_view> split(std::uint32_t term) {
    const std::uint32_t i = RdfOutGraph::index(term);
    const std::string_view iri = g.iris[i];
    if (split_at[i] == 0) split_at[i] = static_cast<std::uint32_t>(split_qname(iri).first.size()) + 1;
    return {iri.substr(0, split_at[i] - 1), iri.substr(split_at[i] - 1)};
  }

  // The attribute naming `term` as a node: rdf:about or rdf:nodeID (with rdf:resource for objects).
  void node_attribute(std::uint32_t term, bool object) {
    if (RdfOutGraph::kind(term) == RdfOutGraph::kIri) {
      out.raw(object ? " rdf:resource=\"" : " rdf:about=\"");
      out.escaped(g.iris[RdfOutGraph::index(term)], true);
    } else {
      out.raw(" rdf:nodeID=\"");
      node_id(term);
    }
    out.raw("\"");
  }

  struct Ns {
    std::string_view uri;
    std::string prefix;
  };

  // The element name of `iri`, declaring its namespace on the current start tag when it is not rdf, owl or swrl.
  static std::string_view prefix_of(std::string_view ns) {
    if (ns == rdf_ns) return "rdf";
    if (ns == owl_ns) return "owl";
    if (ns == swrl_ns) return "swrl";
    return {};
  }

  std::expected<void, OwlLibraryError> run() {
    out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rdf:RDF xmlns:rdf=\"");
    out.raw(rdf_ns);
    out.raw("\"\n    xmlns:owl=\"");
    out.raw(owl_ns);
    out.raw("\"\n    xmlns:swrl=\"");
    out.raw(swrl_ns);
    out.raw("\">\n");

    // Group the triples by subject (counting sort over subject slots; blank nodes after IRIs).
    const std::size_t n_iri = g.iris.size();
    const std::size_t slots = n_iri + g.blank_count;
    auto slot = [&](std::uint32_t t) {
      return RdfOutGraph::kind(t) == RdfOutGraph::kIri ? RdfOutGraph::index(t) : n_iri + RdfOutGraph::index(t);
    };
    std::vector<std::uint32_t> start(slots + 1, 0);
    for (const auto& t : g.triples) ++start[slot(t.s) + 1];
    for (std::size_t i = 0; i < slots; ++i) start[i + 1] += start[i];
    std::vector<std::uint32_t> order(g.triples.size());
    {
      std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
      for (std::uint32_t i = 0; i < g.triples.size(); ++i) order[fill[slot(g.triples[i].s)]++] = i;
    }

    std::deque<Ns> local;  // element references stay valid as it grows
    std::vector<std::pair<std::string_view, std::string_view>> names;  // per triple of the subject: prefix, local
    std::vector<std::string> prefixes;
    for (std::size_t s = 0; s < slots; ++s) {
      std::uint32_t b = start[s], e = start[s + 1];
      if (b == e) continue;
      const std::uint32_t subject = g.triples[order[b]].s;

      // A typed node element for the first rdf:type in the owl or swrl namespace.
      std::uint32_t typed = UINT32_MAX;
      std::string_view type_prefix, type_local;
      for (std::uint32_t i = b; i < e; ++i) {
        const auto& t = g.triples[order[i]];
        if (t.p != id(V::rdf_type) || RdfOutGraph::kind(t.o) != RdfOutGraph::kIri) continue;
        auto [ns, name] = split(t.o);
        if (name.empty() || (ns != owl_ns && ns != swrl_ns)) continue;
        typed = i;
        type_prefix = prefix_of(ns);
        type_local = name;
        break;
      }

      local.clear();
      names.clear();
      for (std::uint32_t i = b; i < e; ++i) {
        const auto& t = g.triples[order[i]];
        std::string_view piri = g.iris[RdfOutGraph::index(t.p)];
        auto [ns, name] = split(t.p);
        if (name.empty() || ns.empty()) {
          return std::unexpected(OwlLibraryError{OwlErrorKind::Validity,
                                                 "IRI cannot be written as an RDF/XML property name",
                                                 std::string(piri)});
        }
        std::string_view prefix = prefix_of(ns);
        if (prefix.empty()) {
          std::size_t k = 0;
          while (k < local.size() && local[k].uri != ns) ++k;
          if (k == local.size()) {
            local.push_back(Ns{ns, ns == rdfs_ns ? std::string("rdfs") : "ns" + std::to_string(k)});
          }
          prefix = local[k].prefix;
        }
        names.emplace_back(prefix, name);
      }

      auto element_name = [&] {
        if (typed == UINT32_MAX) {
          out.raw("rdf:Description");
          return;
        }
        out.raw(type_prefix);
        out.raw(":");
        out.raw(type_local);
      };
      out.raw("  <");
      element_name();
      node_attribute(subject, false);
      for (const auto& ns : local) {
        out.raw(" xmlns:");
        out.raw(ns.prefix);
        out.raw("=\"");
        out.escaped(ns.uri, true);
        out.raw("\"");
      }
      if (typed != UINT32_MAX && e - b == 1) {
        out.raw("/>\n");
        continue;
      }
      out.raw(">\n");
      for (std::uint32_t i = b; i < e; ++i) {
        if (i == typed) continue;
        const auto& t = g.triples[order[i]];
        const auto& [prefix, name] = names[i - b];
        out.raw("    <");
        out.raw(prefix);
        out.raw(":");
        out.raw(name);
        if (RdfOutGraph::kind(t.o) != RdfOutGraph::kLiteral) {
          node_attribute(t.o, true);
          out.raw("/>\n");
          continue;
        }
        const auto& l = g.literals[RdfOutGraph::index(t.o)];
        if (!l.lang.empty()) {
          out.raw(" xml:lang=\"");
          out.escaped(l.lang, true);
          out.raw("\"");
        } else if (!l.datatype.empty()) {
          out.raw(" rdf:datatype=\"");
          out.escaped(l.datatype, true);
          out.raw("\"");
        }
        out.raw(">");
        out.escaped(l.text, false);
        out.raw("</");
        out.raw(prefix);
        out.raw(":");
        out.raw(name);
        out.raw(">\n");
      }
      out.raw("  </");
      element_name();
      out.raw(">\n");
      if (!out.ok()) break;
    }
    out.raw("</rdf:RDF>\n");
    if (out.invalid_text())
      return std::unexpected(
          OwlLibraryError::parsing("a literal holds a control character that XML 1.0 cannot represent"));
    out.flush();
    if (!out.ok()) return std::unexpected(OwlLibraryError::io(out.error_text()));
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
