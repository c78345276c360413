// One walk over the answer drives both a byte counter and the writer, so the size check and the text agree: the
// counter first, so that an answer over the bound fails before any of it is written, then the writer, which can
// stop between rows, so that a reader takes the text a piece at a time. Strings are escaped by the message
// writer's own scanner (mcp/json_string.hpp), which writes the bytes of the JSON library.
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

// The counting pass, which stops once the text is longer than `max`.
struct Counter {
  std::size_t bytes = 0;
  std::size_t max;
  void add(std::string_view s) { bytes += s.size(); }
  void string(std::string_view s) { bytes += mcp::json_string_size(s); }
  bool full() const { return bytes > max; }
};

// The writing pass, appending to a text.
struct Appender {
  std::string& text;
  void add(std::string_view s) { text.append(s); }
  void string(std::string_view s) { mcp::append_json_string(s, text); }
};

template <class Out>
void term_object(Out& out, const rdf::RdfTerm& t) {
  out.add("{");
  if (t.is_literal() && t.language.empty() && !t.datatype.empty() && t.datatype != xsd_string) {
    out.add("\n          \"datatype\": ");
    out.string(t.datatype);
    out.add(",");
  }
  out.add(t.is_iri()     ? "\n          \"type\": \"uri\",\n          \"value\": "
          : t.is_blank() ? "\n          \"type\": \"bnode\",\n          \"value\": "
                         : "\n          \"type\": \"literal\",\n          \"value\": ");
  out.string(t.value);
  if (t.is_literal() && !t.language.empty()) {
    out.add(",\n          \"xml:lang\": ");
    out.string(t.language);
  }
  out.add("\n        }");
}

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
    // A binding object writes its keys in byte order of the names; each key with what precedes it is made once.
    const auto& names = answer.variables();
    order_.resize(names.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    for (const auto& name : names) {
      std::string key;
      mcp::append_json_string(name, key);
      key += ": ";
      first_keys_.push_back("\n        " + key);
      later_keys_.push_back(",\n        " + key);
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
        out.add(items_ == 0 ? "\n  },\n  \"results\": {\n    \"bindings\": []"
                            : "\n  },\n  \"results\": {\n    \"bindings\": [");
        return;
      }
      case sparql::QueryForm::Ask:
        out.add(answer_.boolean() ? "{\n  \"boolean\": true,\n  \"head\": {}\n}"
                                  : "{\n  \"boolean\": false,\n  \"head\": {}\n}");
        return;
      case sparql::QueryForm::Construct:
      case sparql::QueryForm::Describe:
        out.add(items_ == 0 ? "{\n  \"head\": {},\n  \"triples\": []" : "{\n  \"head\": {},\n  \"triples\": [");
        return;
    }
  }

  template <class Out>
  void item(Out& out, std::size_t i) {
    if (answer_.form() == sparql::QueryForm::Select) {
      out.add(i == 0 ? "\n      {" : ",\n      {");
      bool first = true;
      for (std::size_t v : order_) {
        const rdf::RdfTerm* t = answer_.value(i, v);
        if (t == nullptr) continue;
        out.add(first ? first_keys_[v] : later_keys_[v]);
        term_object(out, *t);
        first = false;
      }
      out.add(first ? "}" : "\n      }");
      return;
    }
    const auto& t = answer_.triples()[i];
    triple_ = sparql::rdf_term_text(t.subject);
    triple_ += ' ';
    triple_ += sparql::rdf_term_text(t.predicate);
    triple_ += ' ';
    triple_ += sparql::rdf_term_text(t.object);
    out.add(i == 0 ? "\n    " : ",\n    ");
    out.string(triple_);
  }

  template <class Out>
  void closing(Out& out) {
    const bool empty = items_ == 0;
    switch (answer_.form()) {
      case sparql::QueryForm::Select:
        out.add(empty ? "\n  }\n}" : "\n    ]\n  }\n}");
        return;
      case sparql::QueryForm::Ask: return;
      case sparql::QueryForm::Construct:
      case sparql::QueryForm::Describe:
        out.add(empty ? "\n}" : "\n  ]\n}");
        return;
    }
  }

  const sparql::QueryAnswer& answer_;
  std::size_t items_ = 0;                  // rows or triples
  std::vector<std::size_t> order_;         // SELECT: the variables in byte order of their names
  std::vector<std::string> first_keys_, later_keys_;  // SELECT: each variable's key, first in its object or not
  std::string triple_;                     // CONSTRUCT: the text of the triple being written
  std::size_t next_ = 0;
  Part part_ = Part::opening;
};

class AnswerReader final : public mcp::TextReader {
 public:
  explicit AnswerReader(const sparql::QueryAnswer& answer) : walk_(answer) {}

  std::string_view next() override {
    piece_.clear();
    Appender out{piece_};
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

  std::unique_ptr<mcp::TextReader> read() const override { return std::make_unique<AnswerReader>(answer_); }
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
