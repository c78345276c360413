// One walk over the answer drives both a byte counter and the writer, so the size check and the text agree: the
// counter first, so that an answer over the bound fails before any of it is written, then the writer into a text
// of the exact size. Strings are escaped by the message writer's own scanner (mcp/json_string.hpp), which writes
// the bytes of the JSON library.
#include "sparql/json_answer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <vector>

#include "mcp/json_string.hpp"

namespace tavoro {

namespace {

constexpr std::string_view xsd_string = "http://www.w3.org/2001/XMLSchema#string";

// The counting pass.
struct Counter {
  std::size_t bytes = 0;
  std::size_t max;
  void add(std::string_view s) { bytes += s.size(); }
  void string(std::string_view s) { bytes += mcp::json_string_size(s); }
  bool full() const { return bytes > max; }
};

// The writing pass, into room of the size that the counting pass found and a word's slack, since the string
// scanner stores words whole.
struct Writer {
  char* at;
  const char* limit;
  void add(std::string_view s) {
    std::memcpy(at, s.data(), s.size());
    at += s.size();
  }
  void string(std::string_view s) {
    *at++ = '"';
    at = mcp::escape_json_bytes(s, 0, at, limit, false).written;
    *at++ = '"';
  }
  static bool full() { return false; }
};

// A member "key": value at `indent`, with the separator that precedes it.
template <class Out>
void key(Out& out, std::string_view indent, bool first, std::string_view name) {
  out.add(first ? "\n" : ",\n");
  out.add(indent);
  out.string(name);
  out.add(": ");
}

template <class Out>
void term_object(Out& out, const rdf::RdfTerm& t) {
  constexpr std::string_view indent = "          ";
  out.add("{");
  bool first = true;
  if (t.is_literal() && t.language.empty() && !t.datatype.empty() && t.datatype != xsd_string) {
    key(out, indent, true, "datatype");
    out.string(t.datatype);
    first = false;
  }
  key(out, indent, first, "type");
  out.add(t.is_iri() ? "\"uri\"" : t.is_blank() ? "\"bnode\"" : "\"literal\"");
  key(out, indent, false, "value");
  out.string(t.value);
  if (t.is_literal() && !t.language.empty()) {
    key(out, indent, false, "xml:lang");
    out.string(t.language);
  }
  out.add("\n        }");
}

template <class Out>
void solutions(Out& out, const sparql::QueryAnswer& answer) {
  const auto& names = answer.variables();
  out.add("{\n  \"head\": {\n    \"vars\": ");
  if (names.empty()) {
    out.add("[]");
  } else {
    out.add("[");
    for (std::size_t i = 0; i < names.size(); ++i) {
      out.add(i == 0 ? "\n      " : ",\n      ");
      out.string(names[i]);
    }
    out.add("\n    ]");
  }
  out.add("\n  },\n  \"results\": {\n    \"bindings\": ");
  if (answer.size() == 0) {
    out.add("[]");
  } else {
    // A binding object writes its keys in byte order of the names.
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    out.add("[");
    for (std::size_t row = 0; row < answer.size() && !out.full(); ++row) {
      out.add(row == 0 ? "\n      {" : ",\n      {");
      bool first = true;
      for (std::size_t v : order) {
        const rdf::RdfTerm* t = answer.value(row, v);
        if (t == nullptr) continue;
        key(out, "        ", first, names[v]);
        term_object(out, *t);
        first = false;
      }
      out.add(first ? "}" : "\n      }");
    }
    out.add("\n    ]");
  }
  out.add("\n  }\n}");
}

template <class Out>
void walk(Out& out, const sparql::QueryAnswer& answer) {
  switch (answer.form()) {
    case sparql::QueryForm::Select: solutions(out, answer); return;
    case sparql::QueryForm::Ask:
      out.add(answer.boolean() ? "{\n  \"boolean\": true,\n  \"head\": {}\n}" : "{\n  \"boolean\": false,\n  \"head\": {}\n}");
      return;
    case sparql::QueryForm::Construct:
    case sparql::QueryForm::Describe: {
      const auto& triples = answer.triples();
      out.add("{\n  \"head\": {},\n  \"triples\": ");
      if (triples.empty()) {
        out.add("[]");
      } else {
        out.add("[");
        std::string text;
        for (std::size_t i = 0; i < triples.size() && !out.full(); ++i) {
          const auto& t = triples[i];
          text = sparql::rdf_term_text(t.subject);
          text += ' ';
          text += sparql::rdf_term_text(t.predicate);
          text += ' ';
          text += sparql::rdf_term_text(t.object);
          out.add(i == 0 ? "\n    " : ",\n    ");
          out.string(text);
        }
        out.add("\n  ]");
      }
      out.add("\n}");
      return;
    }
  }
}

}  // namespace

std::optional<std::size_t> answer_json_size(const sparql::QueryAnswer& answer, std::size_t max_bytes) {
  Counter counter{0, max_bytes};
  walk(counter, answer);
  if (counter.full()) return std::nullopt;
  return counter.bytes;
}

std::optional<std::string> answer_json(const sparql::QueryAnswer& answer, std::size_t max_bytes) {
  Counter counter{0, max_bytes};
  walk(counter, answer);
  if (counter.full()) return std::nullopt;
  std::string text;
  text.resize_and_overwrite(counter.bytes + mcp::escape_step_room, [&](char* data, std::size_t room) {
    Writer writer{data, data + room};
    walk(writer, answer);
    if (writer.at != data + counter.bytes) std::abort();  // the count and the text disagree
    return counter.bytes;
  });
  return text;
}

void write_answer_json(const sparql::QueryAnswer& answer, std::string& out) {
  if (auto text = answer_json(answer, std::numeric_limits<std::size_t>::max())) out += *text;
}

}  // namespace tavoro
