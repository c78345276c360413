// One walk over the answer drives a byte counter and the writers, so the size check and the text agree: the
// counter first, so that an answer over the bound fails before any of it is written, then a writer, which can stop
// between rows, so that a reader takes the text a piece at a time. A second writer gives the text as it stands
// inside a JSON string, which is how a message carries it: its fixed parts are escaped at compile time and only the
// terms are escaped at run time, where escaping the whole text afterwards would go over every byte again. Strings
// are escaped by the message writer's own scanner (mcp/json_string.hpp), which writes the bytes of the JSON
// library.
#include "sparql/json_answer.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

#include "mcp/json_string.hpp"

namespace tavoro {

namespace {

constexpr std::string_view xsd_string = "http://www.w3.org/2001/XMLSchema#string";

// The pieces a reader gives: large enough that the message writer's work per piece is small, small enough to stay
// in the caches (a row larger than this makes its piece larger).
constexpr std::size_t piece_bytes = std::size_t{64} << 10;

// A fixed part of the text, and the same part as it stands inside a JSON string. The parts are ASCII, and the
// only characters in them that a JSON string escapes are quotes and line feeds.
template <std::size_t N>
struct Fixed {
  char raw[N - 1] = {};
  char escaped[2 * (N - 1)] = {};
  std::size_t escaped_size = 0;

  consteval Fixed(const char (&text)[N]) {
    for (std::size_t i = 0; i + 1 < N; ++i) {
      const char c = text[i];
      if (c != '\n' && (c < 0x20 || c >= 0x7F || c == '\\')) throw "a fixed part holds only what is escaped here";
      raw[i] = c;
      if (c == '"') escaped[escaped_size++] = '\\';
      escaped[escaped_size++] = c == '\n' ? '\\' : c;
      if (c == '\n') escaped[escaped_size++] = 'n';
    }
  }
};

template <Fixed text, class Out>
void put(Out& out) {
  out.fixed(std::string_view(text.raw, sizeof text.raw), std::string_view(text.escaped, text.escaped_size));
}

// The first part when `condition` holds, else the second.
template <Fixed yes, Fixed no, class Out>
void put_either(Out& out, bool condition) {
  if (condition) {
    put<yes>(out);
  } else {
    put<no>(out);
  }
}

// The counting pass, which stops once the text is longer than `max`.
struct Counter {
  std::size_t bytes = 0;
  std::size_t max;
  void fixed(std::string_view raw, std::string_view) { bytes += raw.size(); }
  void string(std::string_view s) { bytes += mcp::json_string_size(s); }
  bool full() const { return bytes > max; }
};

// The writing pass, appending to a text.
struct Appender {
  std::string& text;
  void fixed(std::string_view raw, std::string_view) { text.append(raw); }
  void string(std::string_view s) { mcp::append_json_string(s, text); }
};

// The writing pass of the text as it stands inside a JSON string: each term's JSON text escaped once more.
struct EscapedAppender {
  explicit EscapedAppender(std::string& t) : text(t) {}
  std::string& text;
  std::string scratch;  // a term's JSON text, when it has something to escape
  void fixed(std::string_view, std::string_view escaped) { text.append(escaped); }
  void string(std::string_view s) {
    if (mcp::json_string_size(s) == s.size() + 2) {
      // Nothing to escape (most IRIs): only its quotes are escaped.
      text.append("\\\"");
      text.append(s);
      text.append("\\\"");
      return;
    }
    scratch.clear();
    mcp::append_json_string(s, scratch);
    mcp::append_json_escaped(scratch, text);
  }
};

template <class Out>
void term_object(Out& out, const rdf::RdfTerm& t) {
  put<"{">(out);
  if (t.is_literal() && t.language.empty() && !t.datatype.empty() && t.datatype != xsd_string) {
    put<"\n          \"datatype\": ">(out);
    out.string(t.datatype);
    put<",">(out);
  }
  if (t.is_iri()) {
    put<"\n          \"type\": \"uri\",\n          \"value\": ">(out);
  } else {
    put_either<"\n          \"type\": \"bnode\",\n          \"value\": ",
               "\n          \"type\": \"literal\",\n          \"value\": ">(out, t.is_blank());
  }
  out.string(t.value);
  if (t.is_literal() && !t.language.empty()) {
    put<",\n          \"xml:lang\": ">(out);
    out.string(t.language);
  }
  put<"\n        }">(out);
}

// A member's key with what precedes it, made once per variable, in both forms.
struct Key {
  std::string raw, escaped;
  Key(std::string_view before, std::string_view name) : raw(before) {
    mcp::append_json_string(name, raw);
    raw += ": ";
    mcp::append_json_escaped(raw, escaped);
  }
};

// The answer's text in parts: the opening, each row (or triple), the closing. A walk stops after any part.
class AnswerWalk {
 public:
  explicit AnswerWalk(const sparql::QueryAnswer& answer) : answer_(answer) {
    switch (answer.form()) {
      case sparql::QueryForm::Select: items_ = answer.size(); break;
      case sparql::QueryForm::Ask: items_ = 0; break;
      case sparql::QueryForm::Construct:
      case sparql::QueryForm::Describe: items_ = answer.triples().size(); break;
    }
    if (answer.form() != sparql::QueryForm::Select) return;
    // A binding object writes its keys in byte order of the names.
    const auto& names = answer.variables();
    order_.resize(names.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    for (const auto& name : names) {
      first_keys_.emplace_back("\n        ", name);
      later_keys_.emplace_back(",\n        ", name);
    }
  }

  // Writes the next part; false once the text is complete.
  template <class Out>
  bool step(Out& out) {
    switch (part_) {
      case Part::opening:
        opening(out);
        part_ = items_ > 0 ? Part::items : Part::closing;
        return true;
      case Part::items:
        item(out, next_++);
        if (next_ == items_) part_ = Part::closing;
        return true;
      case Part::closing:
        closing(out);
        part_ = Part::done;
        return true;
      case Part::done: return false;
    }
    return false;
  }

 private:
  enum class Part { opening, items, closing, done };

  template <class Out>
  void opening(Out& out) {
    switch (answer_.form()) {
      case sparql::QueryForm::Select: {
        const auto& names = answer_.variables();
        put<"{\n  \"head\": {\n    \"vars\": ">(out);
        if (names.empty()) {
          put<"[]">(out);
        } else {
          put<"[">(out);
          for (std::size_t i = 0; i < names.size(); ++i) {
            put_either<"\n      ", ",\n      ">(out, i == 0);
            out.string(names[i]);
          }
          put<"\n    ]">(out);
        }
        put_either<"\n  },\n  \"results\": {\n    \"bindings\": []", "\n  },\n  \"results\": {\n    \"bindings\": [">(
            out, items_ == 0);
        return;
      }
      case sparql::QueryForm::Ask:
        put_either<"{\n  \"boolean\": true,\n  \"head\": {}\n}", "{\n  \"boolean\": false,\n  \"head\": {}\n}">(
            out, answer_.boolean());
        return;
      case sparql::QueryForm::Construct:
      case sparql::QueryForm::Describe:
        put_either<"{\n  \"head\": {},\n  \"triples\": []", "{\n  \"head\": {},\n  \"triples\": [">(
            out, items_ == 0);
        return;
    }
  }

  template <class Out>
  void item(Out& out, std::size_t i) {
    if (answer_.form() == sparql::QueryForm::Select) {
      put_either<"\n      {", ",\n      {">(out, i == 0);
      bool first = true;
      for (std::size_t v : order_) {
        const rdf::RdfTerm* t = answer_.value(i, v);
        if (t == nullptr) continue;
        const Key& key = first ? first_keys_[v] : later_keys_[v];
        out.fixed(key.raw, key.escaped);
        term_object(out, *t);
        first = false;
      }
      put_either<"}", "\n      }">(out, first);
      return;
    }
    const auto& t = answer_.triples()[i];
    triple_ = sparql::rdf_term_text(t.subject);
    triple_ += ' ';
    triple_ += sparql::rdf_term_text(t.predicate);
    triple_ += ' ';
    triple_ += sparql::rdf_term_text(t.object);
    put_either<"\n    ", ",\n    ">(out, i == 0);
    out.string(triple_);
  }

  template <class Out>
  void closing(Out& out) {
    const bool empty = items_ == 0;
    switch (answer_.form()) {
      case sparql::QueryForm::Select:
        put_either<"\n  }\n}", "\n    ]\n  }\n}">(out, empty);
        return;
      case sparql::QueryForm::Ask: return;
      case sparql::QueryForm::Construct:
      case sparql::QueryForm::Describe:
        put_either<"\n}", "\n  ]\n}">(out, empty);
        return;
    }
  }

  const sparql::QueryAnswer& answer_;
  std::size_t items_ = 0;                  // rows or triples
  std::vector<std::size_t> order_;         // SELECT: the variables in byte order of their names
  std::vector<Key> first_keys_, later_keys_;  // SELECT: each variable's key, first in its object or not
  std::string triple_;                     // CONSTRUCT: the text of the triple being written
  std::size_t next_ = 0;
  Part part_ = Part::opening;
};

// Reads the text in pieces, as it is (Appender) or as it stands inside a JSON string (EscapedAppender).
template <class Out>
class AnswerReader final : public mcp::TextReader {
 public:
  explicit AnswerReader(const sparql::QueryAnswer& answer) : walk_(answer) {}

  std::string_view next() override {
    piece_.clear();
    Out out{piece_};
    while (piece_.size() < piece_bytes && walk_.step(out)) {
    }
    return piece_;
  }

 private:
  AnswerWalk walk_;
  std::string piece_;
};

class AnswerSource final : public mcp::TextSource {
 public:
  AnswerSource(std::unique_ptr<sparql::MemoryStore> store, sparql::QueryAnswer answer, std::size_t size)
      : store_(std::move(store)), answer_(std::move(answer)), size_(size) {}

  std::unique_ptr<mcp::TextReader> read() const override { return std::make_unique<AnswerReader<Appender>>(answer_); }
  std::unique_ptr<mcp::TextReader> read_escaped() const override {
    return std::make_unique<AnswerReader<EscapedAppender>>(answer_);
  }
  std::optional<std::size_t> size() const override { return size_; }

 private:
  std::unique_ptr<sparql::MemoryStore> store_;  // what the answer refers to; declared first, so it goes last
  sparql::QueryAnswer answer_;
  std::size_t size_;
};

}  // namespace

std::optional<std::size_t> answer_json_size(const sparql::QueryAnswer& answer, std::size_t max_bytes) {
  Counter counter{0, max_bytes};
  AnswerWalk walk(answer);
  while (!counter.full() && walk.step(counter)) {
  }
  if (counter.full()) return std::nullopt;
  return counter.bytes;
}

void write_answer_json(const sparql::QueryAnswer& answer, std::string& out) {
  Appender appender{out};
  AnswerWalk walk(answer);
  while (walk.step(appender)) {
  }
}

std::shared_ptr<const mcp::TextSource> answer_json_source(std::unique_ptr<sparql::MemoryStore> store,
                                                          sparql::QueryAnswer answer, std::size_t size) {
  return std::make_shared<const AnswerSource>(std::move(store), std::move(answer), size);
}

}  // namespace tavoro
