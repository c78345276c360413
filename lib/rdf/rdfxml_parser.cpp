// RDF/XML reader. A document is first read with the fast tokenizer (xml_tokenizer.hpp); when that gives up, which it
// does on every error and on whatever it does not handle, the document is read again with expat, which then checks
// XML well-formedness and gives every error its message and position, and whose run leaves out the triples the
// first run already handed over (both runs see the same events up to the point where the tokenizer gave up, and
// number blank nodes in the same order). Namespace declarations are tracked here (cheaper than expat's own
// namespace processing, which builds an expanded name string for every element and attribute); a stack of frames,
// one per open RDF element, tracks where in the grammar each event falls. Nothing recurses on the input's depth,
// and the frames, the scratch triple and the text buffers are reused, so steady-state parsing does not allocate per
// triple.
#include "rdf/rdfxml_parser.hpp"

#include <expat.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "rdf/iri.hpp"
#include "rdf/rdfxml_paths.hpp"
#include "rdf/rdfxml_pieces.hpp"
#include "rdf/xml_names.hpp"
#include "rdf/xml_tokenizer.hpp"

namespace rdf {

namespace {

// n when `id` is "b" followed by the decimal n without leading zeros.
std::optional<std::size_t> numbered_node_id(std::string_view id) {
  if (id.size() < 2 || id.size() > 10 || id[0] != 'b' || (id[1] == '0' && id.size() > 2)) return std::nullopt;
  std::size_t n = 0;
  for (char c : id.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNs = "http://www.w3.org/2000/xmlns/";
constexpr std::size_t kChunk = 64 * 1024;

const std::string kRdfType = std::string(vocab::rdf_ns) + "type";
const std::string kRdfFirst = std::string(vocab::rdf_ns) + "first";
const std::string kRdfRest = std::string(vocab::rdf_ns) + "rest";
const std::string kRdfNil = std::string(vocab::rdf_ns) + "nil";
const std::string kRdfSubject = std::string(vocab::rdf_ns) + "subject";
const std::string kRdfPredicate = std::string(vocab::rdf_ns) + "predicate";
const std::string kRdfObject = std::string(vocab::rdf_ns) + "object";
const std::string kRdfStatement = std::string(vocab::rdf_ns) + "Statement";

// Messages for errors found by the grammar rather than by expat.
constexpr std::string_view kEntityDeclared = "entity declarations that expand to markup or references are refused";
constexpr std::string_view kExternalEntity = "external entities are refused";
constexpr std::string_view kTooDeep = "elements are nested more than {} levels deep";
constexpr std::string_view kTextNotAllowed = "text is not allowed here";

// The names of the RDF vocabulary that the grammar treats specially.
enum class RdfName : unsigned char {
  NotRdf,
  RDF, ID, about, parseType, resource, nodeID, datatype,  // core syntax terms
  Description, li,
  aboutEach, aboutEachPrefix, bagID,  // removed from the language
  type,
  Other,  // any other name in the RDF namespace (rdf:_1, rdf:Seq, rdf:foo ...)
};

RdfName rdf_name(std::string_view local) {
  // A switch on the first letter: this runs for nearly every element and attribute.
  auto is = [&](std::string_view name, RdfName n) { return local == name ? n : RdfName::Other; };
  if (local.empty()) return RdfName::Other;
  switch (local[0]) {
    case 'R': return is("RDF", RdfName::RDF);
    case 'I': return is("ID", RdfName::ID);
    case 'D': return is("Description", RdfName::Description);
    case 'p': return is("parseType", RdfName::parseType);
    case 'r': return is("resource", RdfName::resource);
    case 'n': return is("nodeID", RdfName::nodeID);
    case 'd': return is("datatype", RdfName::datatype);
    case 'l': return is("li", RdfName::li);
    case 't': return is("type", RdfName::type);
    case 'b': return is("bagID", RdfName::bagID);
    case 'a':
      if (local == "about") return RdfName::about;
      if (local == "aboutEach") return RdfName::aboutEach;
      return is("aboutEachPrefix", RdfName::aboutEachPrefix);
    default: return RdfName::Other;
  }
}

bool is_core_or_old(RdfName n) {
  switch (n) {
    case RdfName::RDF: case RdfName::ID: case RdfName::about: case RdfName::parseType: case RdfName::resource:
    case RdfName::nodeID: case RdfName::datatype: case RdfName::aboutEach: case RdfName::aboutEachPrefix:
    case RdfName::bagID:
      return true;
    default:
      return false;
  }
}

// A namespace-resolved XML name.
struct QName {
  std::string_view ns;  // empty when the name is in no namespace
  std::string_view local;
  std::string_view prefix;  // empty for the default namespace or no namespace
  RdfName rdf = RdfName::NotRdf;
};

bool starts_with_xml_ci(std::string_view s) {
  return s.size() >= 3 && (s[0] | 0x20) == 'x' && (s[1] | 0x20) == 'm' && (s[2] | 0x20) == 'l';
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool all_space(std::string_view s) {
  for (char c : s) {
    if (!is_xml_space(c)) return false;
  }
  return true;
}

void append_escaped_text(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#xD;"; break;
      default: out.push_back(c);
    }
  }
}

void append_escaped_attr(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: out.push_back(c);
    }
  }
}

void append_qname(std::string& out, const QName& q) {
  if (!q.prefix.empty()) {
    out.append(q.prefix);
    out.push_back(':');
  }
  out.append(q.local);
}

void set_iri(RdfTerm& t, std::string_view v) {
  t.kind = TermKind::Iri;
  t.value.assign(v);
  t.datatype.clear();
  t.language.clear();
}

enum class Mode : unsigned char {
  RdfRoot,        // inside rdf:RDF: node elements
  Node,           // inside a node element or a parseType="Resource" property: property elements
  Property,       // property element whose object is not known yet: text, or one node element
  PropertyNode,   // property element that already has its node element
  PropertyEmpty,  // property element with rdf:resource, rdf:nodeID or property attributes: already emitted
  Collection,     // parseType="Collection": node elements, one per list item
  Literal,        // parseType="Literal": any XML, kept as text
};

struct Frame {
  Mode mode = Mode::Node;
  bool pushed_base = false;
  bool pushed_lang = false;
  bool has_reify = false;
  bool has_datatype = false;
  unsigned li_counter = 0;
  RdfTerm subject;        // Node: the node; Collection: the last list cell (blank when has_items)
  bool has_items = false;
  std::string predicate;  // property modes
  std::string reify;      // the statement's IRI from rdf:ID
  std::string datatype;
  std::string text;       // Property: the text so far; Literal: the serialised content
};

// Elements with more attributes than this check them for repeats through a set.
constexpr std::size_t kFewAttributes = 16;

struct ExpandedNameHash {
  std::size_t operator()(const std::pair<std::string_view, std::string_view>& n) const noexcept {
    const std::size_t h = std::hash<std::string_view>{}(n.first);
    return h ^ (std::hash<std::string_view>{}(n.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

struct PendingAttr {
  QName name;
  std::string_view value;
};

constexpr std::size_t kNoBinding = std::numeric_limits<std::size_t>::max();
// With up to this many declarations in scope, a prefix is looked up by a scan; with more, through a table.
constexpr std::size_t kScannedBindings = 8;

struct NsBinding {
  std::string prefix;  // empty for the default namespace
  std::string uri;     // empty when the default namespace is undeclared
  bool rdf = false;    // uri is the RDF namespace
  std::size_t shadowed = kNoBinding;  // the binding of the same prefix that this one hides
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// A namespace declaration written into an XML literal.
struct LiteralNs {
  std::string prefix;
  std::string uri;
  std::size_t shadowed = kNoBinding;  // the declaration of the same prefix by an enclosing literal element
};

class Parser {
 public:
  Parser(std::string_view base, const TripleSink* sink, const TermSink* term_sink, const RdfXmlOptions& options)
      : sink_(sink), term_sink_(term_sink), options_(options) {
    bases_.emplace_back(strip_fragment(base));
    langs_.emplace_back();
    bind_namespace("xml", kXmlNs);
    triple_.predicate.kind = TermKind::Iri;
  }

  // Reads the document with expat, leaving out the first `skip` triples.
  std::expected<void, ParseError> run(std::string_view text, std::size_t skip);
  // Reads the document with the fast tokenizer; false when it gave up or found an error. `delivered()` then tells
  // how many triples went to the sink.
  bool run_fast(std::string_view text);
  std::size_t delivered() const { return delivered_; }
  // Reads the piece [begin, end) of the document, reporting into `piece` what is left to settle with the others.
  bool run_piece(std::string_view text, std::size_t begin, std::size_t end, RdfXmlPiece& piece);

 private:
  // expat callbacks
  static void on_start(void* self, const XML_Char* name, const XML_Char** atts);
  static void on_end(void* self, const XML_Char* name);
  static void on_text(void* self, const XML_Char* s, int len);
  static void on_pi(void* self, const XML_Char* target, const XML_Char* data);
  static void on_comment(void* self, const XML_Char* data);
  static void on_entity_decl(void* self, const XML_Char* name, int is_parameter, const XML_Char* value,
                             int value_length, const XML_Char* base, const XML_Char* system_id,
                             const XML_Char* public_id, const XML_Char* notation);
  static int on_external_entity(XML_Parser p, const XML_Char* context, const XML_Char* base,
                                const XML_Char* system_id, const XML_Char* public_id);

  // Hands the tokens to the events until the end; false when the tokenizer gave up or an error was found.
  bool read_tokens(XmlTokenizer& tokens);

  // The events, from either source.
  void start_tag(std::string_view name, std::span<const XmlAttribute> atts);
  void end_tag(std::string_view name);
  void comment(std::string_view data);

  bool declare_namespaces(std::span<const XmlAttribute> atts);
  void bind_namespace(std::string_view prefix, std::string_view uri);
  void unbind_namespaces(std::size_t mark);
  const NsBinding* binding(std::string_view prefix) const;
  bool resolve_name(std::string_view raw, bool attribute, QName& out);
  bool resolve_attributes(std::span<const XmlAttribute> atts);

  void start_element(const QName& q);
  void end_element();
  void text(std::string_view s);

  void start_node(const QName& q);
  void start_property(const QName& q);
  void start_literal_element(const QName& q);
  void end_literal_element(const QName& q);

  Frame& push_frame(Mode mode);
  bool rdf_attribute(QName& name);
  bool apply_xml_attrs(Frame& f);
  bool resolve(std::string_view ref, std::string& out);
  bool id_iri(std::string_view id, std::string& out);
  void fresh_blank(RdfTerm& t);
  void blank_label(RdfTerm& t, std::size_t n);
  bool node_id_term(std::string_view id, RdfTerm& t);
  void link_to_parent(const RdfTerm& node);

  void emit(const RdfTerm& s, std::string_view p, const RdfTerm& o);
  void emit_reified(const Frame& f, const RdfTerm& s, const RdfTerm& o);
  void emit_property_attrs(const RdfTerm& s);

  void fail(std::string message);
  template <typename... Args>
  void failf(fmt::format_string<Args...> f, Args&&... args) {
    fail(fmt::format(f, std::forward<Args>(args)...));
  }
  bool failed() const { return error_.has_value(); }

  const std::string& base() const { return bases_.back(); }
  const std::string& lang() const { return langs_.back(); }

  XML_Parser xml_ = nullptr;         // while expat reads the document
  std::vector<XmlAttribute> expat_attrs_;  // the attributes of expat's current start tag
  std::size_t skip_ = 0;             // triples still to leave out
  std::size_t delivered_ = 0;        // triples handed to the sink
  const TripleSink* sink_;     // one of the two is set
  const TermSink* term_sink_;
  const RdfXmlOptions& options_;
  std::optional<ParseError> error_;

  std::vector<Frame> frames_;
  std::size_t depth_ = 0;          // frames in use
  std::size_t literal_depth_ = 0;  // open elements inside the current parseType="Literal"
  std::vector<std::string> bases_;
  std::vector<std::string> langs_;

  // Exclusive canonicalisation of XML literals: the namespace declarations already written by enclosing literal
  // elements, how many each open literal element added, and each prefix's innermost one.
  std::vector<LiteralNs> literal_ns_;
  std::vector<std::size_t> literal_ns_marks_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> literal_written_;
  std::vector<std::size_t> literal_order_;  // the current element's declarations in the order they are written
  std::vector<PendingAttr> literal_attrs_;

  // In-scope namespace declarations, innermost last (the first ns_size_ entries; those after keep their buffers for
  // the next declarations), and for each open element how many were in scope before it.
  std::vector<NsBinding> ns_;
  std::size_t ns_size_ = 0;
  std::vector<std::size_t> ns_marks_;
  // Each declared prefix's innermost binding in ns_, so that documents declaring thousands of prefixes are read in
  // linear time.
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> innermost_;
  std::vector<PendingAttr> attrs_;  // the current element's attributes, resolved, namespace declarations left out
  // The expanded names of the current element's prefixed attributes, when it has many.
  std::unordered_set<std::pair<std::string_view, std::string_view>, ExpandedNameHash> expanded_names_;

  std::vector<PendingAttr> prop_attrs_;
  // rdf:nodeID values: those of the form b<n> (n written without leading zeros, as writers number their nodes)
  // by n in a flat table holding the blank counter + 1 (0: not seen yet), up to a bound that the document's size
  // sets; any other by text.
  std::vector<std::uint32_t> numbered_node_ids_;
  std::size_t numbered_node_id_bound_ = 0;
  std::unordered_map<std::string, std::string> node_ids_;
  std::unordered_set<std::string> used_ids_;
  std::size_t blank_counter_ = 0;
  RdfXmlPiece* piece_ = nullptr;  // while reading a piece: how it met its blank nodes, its rdf:ID IRIs

  RdfTriple triple_;
  RdfTerm scratch_;
  RdfTerm scratch2_;
  std::string iri_buf_;
};

void Parser::fail(std::string message) {
  if (error_) return;
  ParseError e;
  e.message = std::move(message);
  if (xml_ != nullptr) {
    e.line = XML_GetCurrentLineNumber(xml_);
    e.column = XML_GetCurrentColumnNumber(xml_) + 1;
    XML_StopParser(xml_, XML_FALSE);
  }
  error_ = std::move(e);
}

bool Parser::run_fast(std::string_view document) {
  numbered_node_id_bound_ = document.size() / 8 + 1024;
  XmlTokenizer tokens(document);
  return read_tokens(tokens);
}

bool Parser::run_piece(std::string_view document, std::size_t begin, std::size_t end, RdfXmlPiece& piece) {
  piece_ = &piece;
  // The bound of the whole document, so that every piece files each rdf:nodeID as the whole reading does.
  numbered_node_id_bound_ = document.size() / 8 + 1024;
  XmlTokenizer tokens(document);
  // The prolog and the root's start tag, as the whole reading meets them; the root must be rdf:RDF, whose content
  // is node elements alone.
  for (XmlToken t = tokens.next(); t != XmlToken::StartElement; t = tokens.next()) {
    if (t != XmlToken::Comment) return false;
  }
  start_tag(tokens.name(), tokens.attributes());
  piece.content = tokens.offset();
  if (failed() || depth_ != 1 || frames_[0].mode != Mode::RdfRoot || !tokens.resume_at(begin, end)) return false;
  const bool read = read_tokens(tokens);
  piece.expanded = tokens.expanded();
  return read;
}

bool Parser::read_tokens(XmlTokenizer& tokens) {
  for (;;) {
    switch (tokens.next()) {
      case XmlToken::StartElement: start_tag(tokens.name(), tokens.attributes()); break;
      case XmlToken::EndElement: end_tag(tokens.name()); break;
      case XmlToken::Text: text(tokens.text()); break;
      case XmlToken::Comment: comment(tokens.text()); break;
      case XmlToken::End: return !failed();
      case XmlToken::GiveUp: return false;
    }
    if (failed()) return false;
  }
}

std::expected<void, ParseError> Parser::run(std::string_view text, std::size_t skip) {
  skip_ = skip;
  // A reference to a node takes more than eight bytes of text, so no document numbers more nodes than this.
  numbered_node_id_bound_ = text.size() / 8 + 1024;
  xml_ = XML_ParserCreate(nullptr);
  if (xml_ == nullptr) return std::unexpected(ParseError{"out of memory", 0, 0});
  struct Free {
    XML_Parser p;
    ~Free() { XML_ParserFree(p); }
  } guard{xml_};
  XML_SetUserData(xml_, this);
  XML_SetElementHandler(xml_, on_start, on_end);
  XML_SetCharacterDataHandler(xml_, on_text);
  XML_SetProcessingInstructionHandler(xml_, on_pi);
  XML_SetCommentHandler(xml_, on_comment);
  XML_SetEntityDeclHandler(xml_, on_entity_decl);
  XML_SetExternalEntityRefHandler(xml_, on_external_entity);
  XML_SetParamEntityParsing(xml_, XML_PARAM_ENTITY_PARSING_NEVER);

  std::size_t offset = 0;
  do {
    std::size_t n = std::min(kChunk, text.size() - offset);
    bool last = offset + n == text.size();
    if (XML_Parse(xml_, text.data() + offset, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      if (error_) return std::unexpected(std::move(*error_));
      ParseError e;
      e.message = fmt::format("not well-formed XML: {}", XML_ErrorString(XML_GetErrorCode(xml_)));
      e.line = XML_GetCurrentLineNumber(xml_);
      e.column = XML_GetCurrentColumnNumber(xml_) + 1;
      return std::unexpected(std::move(e));
    }
    offset += n;
  } while (offset < text.size());
  if (error_) return std::unexpected(std::move(*error_));
  return {};
}

// ---- expat callbacks ----

void Parser::on_start(void* self, const XML_Char* name, const XML_Char** atts) {
  auto* p = static_cast<Parser*>(self);
  p->expat_attrs_.clear();
  for (const char** a = atts; *a != nullptr; a += 2) p->expat_attrs_.push_back({a[0], a[1]});
  p->start_tag(name, p->expat_attrs_);
}

void Parser::on_end(void* self, const XML_Char* name) { static_cast<Parser*>(self)->end_tag(name); }

void Parser::on_text(void* self, const XML_Char* s, int len) {
  auto* p = static_cast<Parser*>(self);
  if (!p->failed()) p->text(std::string_view(s, static_cast<std::size_t>(len)));
}

void Parser::on_pi(void* self, const XML_Char* target, const XML_Char* data) {
  auto* p = static_cast<Parser*>(self);
  if (p->failed() || p->depth_ == 0 || p->frames_[p->depth_ - 1].mode != Mode::Literal) return;
  std::string& out = p->frames_[p->depth_ - 1].text;
  out += "<?";
  out += target;
  if (data != nullptr && *data != '\0') {
    out.push_back(' ');
    out += data;
  }
  out += "?>";
}

void Parser::on_comment(void* self, const XML_Char* data) { static_cast<Parser*>(self)->comment(data); }

// Internal entities whose replacement text is plain characters are allowed (ontology editors declare namespace
// abbreviations this way); anything that could nest, reach outside the document or name a notation is refused.
void Parser::on_entity_decl(void* self, const XML_Char* name, int is_parameter, const XML_Char* value,
                            int value_length, const XML_Char*, const XML_Char* system_id, const XML_Char*,
                            const XML_Char* notation) {
  auto* p = static_cast<Parser*>(self);
  if (system_id != nullptr || notation != nullptr) {
    p->failf("{}: entity '{}'", kExternalEntity, name);
    return;
  }
  std::string_view v(value == nullptr ? "" : value, value == nullptr ? 0 : static_cast<std::size_t>(value_length));
  if (is_parameter || v.find_first_of("&%<") != std::string_view::npos) {
    p->failf("{}: entity '{}'", kEntityDeclared, name);
  }
}

int Parser::on_external_entity(XML_Parser xml, const XML_Char*, const XML_Char*, const XML_Char* system_id,
                               const XML_Char*) {
  auto* p = static_cast<Parser*>(XML_GetUserData(xml));
  p->failf("{}: '{}'", kExternalEntity, system_id == nullptr ? "" : system_id);
  return XML_STATUS_ERROR;
}

// ---- events ----

void Parser::start_tag(std::string_view name, std::span<const XmlAttribute> atts) {
  if (failed()) return;
  ns_marks_.push_back(ns_size_);
  QName q;
  if (!declare_namespaces(atts) || !resolve_name(name, false, q) || !resolve_attributes(atts)) return;
  start_element(q);
}

void Parser::end_tag(std::string_view name) {
  if (failed()) return;
  if (literal_depth_ > 0) {
    QName q;
    if (!resolve_name(name, false, q)) return;
    end_literal_element(q);
  } else {
    end_element();
  }
  unbind_namespaces(ns_marks_.back());
  ns_marks_.pop_back();
}

void Parser::comment(std::string_view data) {
  if (failed() || depth_ == 0 || frames_[depth_ - 1].mode != Mode::Literal) return;
  std::string& out = frames_[depth_ - 1].text;
  out += "<!--";
  out += data;
  out += "-->";
}

// ---- helpers ----

Frame& Parser::push_frame(Mode mode) {
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& f = frames_[depth_++];
  f.mode = mode;
  f.pushed_base = false;
  f.pushed_lang = false;
  f.has_reify = false;
  f.has_datatype = false;
  f.has_items = false;
  f.li_counter = 0;
  f.text.clear();
  return f;
}

// Pushes the element's xmlns and xmlns:p declarations, checking them as Namespaces in XML requires.
bool Parser::declare_namespaces(std::span<const XmlAttribute> atts) {
  for (const XmlAttribute& a : atts) {
    if (!a.name.starts_with("xmlns")) continue;
    std::string_view n = a.name;
    std::string_view uri = a.value;
    if (n.size() == 5) {
      if (uri == kXmlNs || uri == kXmlnsNs) {
        failf("not well-formed XML (namespaces): '{}' cannot be the default namespace", uri);
        return false;
      }
      bind_namespace({}, uri);
      continue;
    }
    if (n[5] != ':') continue;
    std::string_view prefix = n.substr(6);
    if (prefix.empty() || prefix.find(':') != std::string_view::npos) {
      failf("not well-formed XML (namespaces): bad namespace declaration '{}'", n);
      return false;
    }
    if (uri.empty()) {
      failf("not well-formed XML (namespaces): prefix '{}' is bound to an empty namespace name", prefix);
      return false;
    }
    if (prefix == "xmlns" || (prefix == "xml") != (uri == kXmlNs) || uri == kXmlnsNs) {
      failf("not well-formed XML (namespaces): prefix '{}' cannot be bound to '{}'", prefix, uri);
      return false;
    }
    bind_namespace(prefix, uri);
  }
  return true;
}

// Declares prefix (empty: the default namespace) for the element being started and those inside it. Called before
// any name of the element is resolved, since names refer into the bindings.
void Parser::bind_namespace(std::string_view prefix, std::string_view uri) {
  const std::size_t index = ns_size_;
  if (ns_size_ == ns_.size()) ns_.emplace_back();
  NsBinding& b = ns_[ns_size_++];
  b.prefix.assign(prefix);
  b.uri.assign(uri);
  b.rdf = uri == vocab::rdf_ns;
  if (auto it = innermost_.find(prefix); it != innermost_.end()) {
    b.shadowed = it->second;
    it->second = index;
  } else {
    b.shadowed = kNoBinding;
    innermost_.emplace(b.prefix, index);
  }
}

// Ends the declarations after the first `mark`.
void Parser::unbind_namespaces(std::size_t mark) {
  while (ns_size_ > mark) {
    const NsBinding& b = ns_[--ns_size_];
    auto it = innermost_.find(b.prefix);
    if (b.shadowed == kNoBinding) {
      innermost_.erase(it);
    } else {
      it->second = b.shadowed;
    }
  }
}

// The innermost declaration of `prefix` (empty: the default namespace), or nullptr.
const NsBinding* Parser::binding(std::string_view prefix) const {
  if (ns_size_ <= kScannedBindings) {
    for (std::size_t i = ns_size_; i > 0; --i) {
      if (ns_[i - 1].prefix == prefix) return &ns_[i - 1];
    }
    return nullptr;
  }
  auto it = innermost_.find(prefix);
  return it == innermost_.end() ? nullptr : &ns_[it->second];
}

// Splits "prefix:local" and finds the prefix's namespace; unprefixed elements take the default namespace,
// unprefixed attributes none.
bool Parser::resolve_name(std::string_view raw, bool attribute, QName& out) {
  out = QName{};
  bool in_rdf = false;
  std::size_t colon = raw.find(':');
  if (colon == std::string_view::npos) {
    out.local = raw;
    if (!attribute) {
      if (const NsBinding* b = binding({})) {
        out.ns = b->uri;
        in_rdf = b->rdf;
      }
    }
  } else {
    out.prefix = raw.substr(0, colon);
    out.local = raw.substr(colon + 1);
    if (out.prefix.empty() || out.local.empty() || out.local.find(':') != std::string_view::npos) {
      failf("not well-formed XML (namespaces): bad name '{}'", raw);
      return false;
    }
    const NsBinding* b = binding(out.prefix);
    if (b == nullptr) {
      failf("not well-formed XML (namespaces): unbound prefix '{}'", out.prefix);
      return false;
    }
    out.ns = b->uri;
    in_rdf = b->rdf;
  }
  if (in_rdf) out.rdf = rdf_name(out.local);
  return true;
}

// Resolves the element's attributes into attrs_, leaving out namespace declarations; two attributes may not share
// an expanded name.
bool Parser::resolve_attributes(std::span<const XmlAttribute> atts) {
  attrs_.clear();
  bool indexed = false;  // expanded_names_ holds the prefixed attributes so far
  for (const XmlAttribute& a : atts) {
    std::string_view n = a.name;
    if (n.starts_with("xmlns") && (n.size() == 5 || n[5] == ':')) continue;
    PendingAttr attr;
    if (!resolve_name(n, true, attr.name)) return false;
    attr.value = a.value;
    if (!attr.name.prefix.empty()) {
      // Compared with the attributes before it one by one while there are few; through a set once there are many,
      // so that a tag with thousands of attributes takes linear time.
      bool repeated = false;
      if (attrs_.size() < kFewAttributes) {
        for (const PendingAttr& other : attrs_) {
          if (!other.name.prefix.empty() && other.name.ns == attr.name.ns && other.name.local == attr.name.local) {
            repeated = true;
            break;
          }
        }
      } else {
        if (!indexed) {
          expanded_names_.clear();
          for (const PendingAttr& other : attrs_) {
            if (!other.name.prefix.empty()) expanded_names_.emplace(other.name.ns, other.name.local);
          }
          indexed = true;
        }
        repeated = !expanded_names_.emplace(attr.name.ns, attr.name.local).second;
      }
      if (repeated) {
        failf("not well-formed XML (namespaces): attribute '{}' repeated", n);
        return false;
      }
    }
    attrs_.push_back(attr);
  }
  return true;
}

// Names an attribute of a node or property element. False for the attributes the grammar skips (xml:*, and
// unqualified names starting with "xml"), and after an error. Unqualified ID, about, resource, parseType and type
// are read as their rdf: forms, as older documents write them; any other unqualified attribute is an error.
bool Parser::rdf_attribute(QName& name) {
  if (name.ns == kXmlNs) return false;
  if (!name.ns.empty()) return true;
  if (starts_with_xml_ci(name.local)) return false;
  name.rdf = rdf_name(name.local);
  if (name.rdf != RdfName::ID && name.rdf != RdfName::about && name.rdf != RdfName::resource &&
      name.rdf != RdfName::parseType && name.rdf != RdfName::type) {
    failf("attribute '{}' is not in a namespace", name.local);
    return false;
  }
  name.ns = vocab::rdf_ns;
  return true;
}

// Applies xml:base and xml:lang of the element to the frame; false after an error.
bool Parser::apply_xml_attrs(Frame& f) {
  for (const PendingAttr& a : attrs_) {
    if (a.name.ns != kXmlNs) continue;
    if (a.name.local == "base") {
      std::string resolved;
      resolve_iri_into(base(), a.value, resolved);
      if (!is_valid_iri_text(resolved)) {
        failf("xml:base '{}' is not a valid IRI", a.value);
        return false;
      }
      bases_.emplace_back(strip_fragment(resolved));
      f.pushed_base = true;
    } else if (a.name.local == "lang") {
      langs_.emplace_back(a.value);
      f.pushed_lang = true;
    }
  }
  return true;
}

bool Parser::resolve(std::string_view ref, std::string& out) {
  resolve_iri_into(base(), ref, out);
  if (!is_valid_iri_text(out)) {
    failf("'{}' is not a valid IRI", ref);
    return false;
  }
  return true;
}

bool Parser::id_iri(std::string_view id, std::string& out) {
  if (!is_ncname(id)) {
    failf("rdf:ID '{}' is not an XML NCName", id);
    return false;
  }
  out.assign(base());
  out.push_back('#');
  out.append(id);
  if (!is_valid_iri_text(out)) {
    failf("'{}' is not a valid IRI", out);
    return false;
  }
  if (!used_ids_.insert(out).second) {
    failf("rdf:ID '{}' is used twice with the same base", id);
    return false;
  }
  if (piece_ != nullptr) piece_->rdf_ids.push_back(out);
  return true;
}

void Parser::fresh_blank(RdfTerm& t) {
  if (piece_ != nullptr) piece_->blanks.push_back({PieceBlank::Kind::Fresh, 0});
  blank_label(t, blank_counter_++);
}

void Parser::blank_label(RdfTerm& t, std::size_t n) {
  t.kind = TermKind::BlankNode;
  t.value.assign(options_.blank_node_prefix);
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  t.value.append(buf, r.ptr);
  t.datatype.clear();
  t.language.clear();
}

bool Parser::node_id_term(std::string_view id, RdfTerm& t) {
  if (!is_ncname(id)) {
    failf("rdf:nodeID '{}' is not an XML NCName", id);
    return false;
  }
  if (std::optional<std::size_t> n = numbered_node_id(id); n && *n < numbered_node_id_bound_) {
    // Grown by a quarter beyond the number met: the numbers run up through the document, and in a piece of one
    // they start high.
    if (*n >= numbered_node_ids_.size()) numbered_node_ids_.resize(*n + 1 + *n / 4);
    std::uint32_t& slot = numbered_node_ids_[*n];
    if (slot != 0) {
      blank_label(t, slot - 1);
      return true;
    }
    if (blank_counter_ < std::numeric_limits<std::uint32_t>::max()) {
      slot = static_cast<std::uint32_t>(blank_counter_ + 1);
      fresh_blank(t);
      if (piece_ != nullptr) piece_->blanks.back() = {PieceBlank::Kind::Numbered, static_cast<std::uint32_t>(*n)};
      return true;
    }
  }
  std::string key(id);
  auto it = node_ids_.find(key);
  if (it == node_ids_.end()) {
    fresh_blank(t);
    if (piece_ != nullptr) {
      piece_->blanks.back() = {PieceBlank::Kind::Named, static_cast<std::uint32_t>(piece_->node_ids.size())};
      piece_->node_ids.push_back(key);
    }
    node_ids_.emplace(std::move(key), t.value);
  } else {
    t.kind = TermKind::BlankNode;
    t.value.assign(it->second);
    t.datatype.clear();
    t.language.clear();
  }
  return true;
}

void Parser::emit(const RdfTerm& s, std::string_view p, const RdfTerm& o) {
  if (skip_ > 0) {
    --skip_;
    return;
  }
  ++delivered_;
  if (term_sink_ != nullptr) {
    (*term_sink_)(s, p, o);
    return;
  }
  triple_.subject = s;
  triple_.predicate.value.assign(p);
  triple_.object = o;
  (*sink_)(triple_);
}

void Parser::emit_reified(const Frame& f, const RdfTerm& s, const RdfTerm& o) {
  emit(s, f.predicate, o);
  if (!f.has_reify) return;
  RdfTerm r = RdfTerm::iri(f.reify);
  RdfTerm v = RdfTerm::iri(kRdfStatement);
  emit(r, kRdfType, v);
  emit(r, kRdfSubject, s);
  set_iri(v, f.predicate);
  emit(r, kRdfPredicate, v);
  emit(r, kRdfObject, o);
}

void Parser::emit_property_attrs(const RdfTerm& s) {
  for (const PendingAttr& a : prop_attrs_) {
    iri_buf_.assign(a.name.ns);
    iri_buf_.append(a.name.local);
    if (a.name.rdf == RdfName::type) {
      if (!resolve(a.value, scratch2_.value)) return;
      scratch2_.kind = TermKind::Iri;
      scratch2_.datatype.clear();
      scratch2_.language.clear();
    } else {
      scratch2_.kind = TermKind::Literal;
      scratch2_.value.assign(a.value);
      if (lang().empty()) {
        scratch2_.datatype.assign(vocab::xsd_string);
        scratch2_.language.clear();
      } else {
        scratch2_.datatype.assign(vocab::rdf_lang_string);
        scratch2_.language.assign(lang());
      }
    }
    emit(s, iri_buf_, scratch2_);
  }
}

// Connects a node element that just started to whatever encloses it.
void Parser::link_to_parent(const RdfTerm& node) {
  if (depth_ < 2) return;
  Frame& parent = frames_[depth_ - 2];
  if (parent.mode == Mode::Property) {
    parent.mode = Mode::PropertyNode;
    emit_reified(parent, frames_[depth_ - 3].subject, node);
  } else if (parent.mode == Mode::Collection) {
    RdfTerm cell;
    fresh_blank(cell);
    if (parent.has_items) {
      emit(parent.subject, kRdfRest, cell);
    } else {
      emit_reified(parent, frames_[depth_ - 3].subject, cell);
    }
    emit(cell, kRdfFirst, node);
    parent.subject = std::move(cell);
    parent.has_items = true;
  }
}

// ---- grammar ----

void Parser::start_element(const QName& q) {
  if (depth_ + literal_depth_ >= options_.max_depth) {
    fail(fmt::format(fmt::runtime(kTooDeep), options_.max_depth));
    return;
  }
  if (depth_ == 0) {
    if (q.rdf == RdfName::RDF) {
      Frame& f = push_frame(Mode::RdfRoot);
      for (const PendingAttr& a : attrs_) {
        if (a.name.rdf != RdfName::NotRdf) {
          failf("rdf:{} is not allowed on rdf:RDF", a.name.local);
          return;
        }
      }
      apply_xml_attrs(f);
      return;
    }
    start_node(q);
    return;
  }
  switch (frames_[depth_ - 1].mode) {
    case Mode::RdfRoot:
    case Mode::Collection:
      start_node(q);
      return;
    case Mode::Node:
      start_property(q);
      return;
    case Mode::Property:
      if (frames_[depth_ - 1].has_datatype) {
        fail("a property element with rdf:datatype can hold only text");
        return;
      }
      if (!all_space(frames_[depth_ - 1].text)) {
        fail("a property element cannot hold both text and a node element");
        return;
      }
      start_node(q);
      return;
    case Mode::PropertyNode:
      fail("a property element can hold only one node element");
      return;
    case Mode::PropertyEmpty:
      fail("a property element with rdf:resource, rdf:nodeID or property attributes must be empty");
      return;
    case Mode::Literal:
      start_literal_element(q);
      return;
  }
}

void Parser::start_node(const QName& q) {
  if (q.ns.empty()) {
    failf("node element '{}' is not in a namespace", q.local);
    return;
  }
  if (is_core_or_old(q.rdf) || q.rdf == RdfName::li) {
    failf("rdf:{} is not allowed as a node element", q.local);
    return;
  }
  Frame& f = push_frame(Mode::Node);
  if (!apply_xml_attrs(f)) return;

  const std::string_view* about = nullptr;
  const std::string_view* id = nullptr;
  const std::string_view* node_id = nullptr;
  prop_attrs_.clear();
  for (const PendingAttr& attr : attrs_) {
    QName an = attr.name;
    const std::string_view* value = &attr.value;
    if (!rdf_attribute(an)) {
      if (failed()) return;
      continue;
    }
    switch (an.rdf) {
      case RdfName::about: about = value; break;
      case RdfName::ID: id = value; break;
      case RdfName::nodeID: node_id = value; break;
      case RdfName::NotRdf: case RdfName::type: case RdfName::Other:
        prop_attrs_.push_back({an, attr.value});
        break;
      default:
        failf("rdf:{} is not allowed on a node element", an.local);
        return;
    }
  }
  if ((about != nullptr) + (id != nullptr) + (node_id != nullptr) > 1) {
    fail("a node element can have only one of rdf:about, rdf:ID and rdf:nodeID");
    return;
  }
  RdfTerm& s = f.subject;
  if (about != nullptr) {
    if (!resolve(*about, s.value)) return;
    s.kind = TermKind::Iri;
    s.datatype.clear();
    s.language.clear();
  } else if (id != nullptr) {
    if (!id_iri(*id, s.value)) return;
    s.kind = TermKind::Iri;
    s.datatype.clear();
    s.language.clear();
  } else if (node_id != nullptr) {
    if (!node_id_term(*node_id, s)) return;
  } else {
    fresh_blank(s);
  }
  link_to_parent(s);
  if (q.rdf != RdfName::Description) {
    iri_buf_.assign(q.ns);
    iri_buf_.append(q.local);
    set_iri(scratch_, iri_buf_);
    emit(s, kRdfType, scratch_);
  }
  emit_property_attrs(s);
}

void Parser::start_property(const QName& q) {
  if (q.ns.empty()) {
    failf("property element '{}' is not in a namespace", q.local);
    return;
  }
  if (is_core_or_old(q.rdf) || q.rdf == RdfName::Description) {
    failf("rdf:{} is not allowed as a property element", q.local);
    return;
  }
  Frame& f = push_frame(Mode::Property);
  Frame& node = frames_[depth_ - 2];  // after push_frame, which may move the frames
  f.predicate.assign(q.ns);
  if (q.rdf == RdfName::li) {
    f.predicate.push_back('_');
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, ++node.li_counter);
    f.predicate.append(buf, r.ptr);
  } else {
    f.predicate.append(q.local);
  }
  if (!apply_xml_attrs(f)) return;

  const std::string_view* id = nullptr;
  const std::string_view* parse_type = nullptr;
  const std::string_view* resource = nullptr;
  const std::string_view* node_id = nullptr;
  const std::string_view* datatype = nullptr;
  prop_attrs_.clear();
  for (const PendingAttr& attr : attrs_) {
    QName an = attr.name;
    const std::string_view* value = &attr.value;
    if (!rdf_attribute(an)) {
      if (failed()) return;
      continue;
    }
    switch (an.rdf) {
      case RdfName::ID: id = value; break;
      case RdfName::parseType: parse_type = value; break;
      case RdfName::resource: resource = value; break;
      case RdfName::nodeID: node_id = value; break;
      case RdfName::datatype: datatype = value; break;
      case RdfName::NotRdf: case RdfName::type: case RdfName::Other:
        prop_attrs_.push_back({an, attr.value});
        break;
      default:
        failf("rdf:{} is not allowed on a property element", an.local);
        return;
    }
  }
  if (id != nullptr) {
    if (!id_iri(*id, f.reify)) return;
    f.has_reify = true;
  }
  if (parse_type != nullptr) {
    if (resource != nullptr || node_id != nullptr || datatype != nullptr || !prop_attrs_.empty()) {
      fail("rdf:parseType cannot be combined with rdf:resource, rdf:nodeID, rdf:datatype or property attributes");
      return;
    }
    std::string_view pt = *parse_type;
    if (pt == "Resource") {
      RdfTerm n;
      fresh_blank(n);
      emit_reified(f, node.subject, n);
      f.mode = Mode::Node;
      f.subject = std::move(n);
    } else if (pt == "Collection") {
      f.mode = Mode::Collection;
    } else {
      f.mode = Mode::Literal;
      literal_ns_.clear();
      literal_ns_marks_.clear();
      literal_written_.clear();
    }
    return;
  }
  if (resource != nullptr && node_id != nullptr) {
    fail("a property element cannot have both rdf:resource and rdf:nodeID");
    return;
  }
  if (datatype != nullptr) {
    if (resource != nullptr || node_id != nullptr || !prop_attrs_.empty()) {
      fail("rdf:datatype cannot be combined with rdf:resource, rdf:nodeID or property attributes");
      return;
    }
    if (!resolve(*datatype, f.datatype)) return;
    f.has_datatype = true;
    return;
  }
  if (resource == nullptr && node_id == nullptr && prop_attrs_.empty()) return;

  // An empty property element whose object is a resource: the triples can be written now, and whatever content
  // follows is an error.
  f.mode = Mode::PropertyEmpty;
  RdfTerm& o = scratch_;
  if (resource != nullptr) {
    if (!resolve(*resource, o.value)) return;
    o.kind = TermKind::Iri;
    o.datatype.clear();
    o.language.clear();
  } else if (node_id != nullptr) {
    if (!node_id_term(*node_id, o)) return;
  } else {
    fresh_blank(o);
  }
  emit_reified(f, node.subject, o);
  emit_property_attrs(o);
}

void Parser::start_literal_element(const QName& q) {
  std::string& out = frames_[depth_ - 1].text;
  out.push_back('<');
  append_qname(out, q);

  // Namespaces this element visibly uses and no enclosing literal element has declared with the same value.
  literal_ns_marks_.push_back(literal_ns_.size());
  const std::size_t first_new = literal_ns_.size();
  auto need = [&](std::string_view prefix, std::string_view uri) {
    if (prefix == "xml") return;
    auto it = literal_written_.find(prefix);
    const bool found = it != literal_written_.end();
    if (found && it->second >= first_new) return;  // this element declares it already
    if (found ? literal_ns_[it->second].uri == uri : uri.empty()) return;
    literal_ns_.push_back({std::string(prefix), std::string(uri), found ? it->second : kNoBinding});
    if (found) {
      it->second = literal_ns_.size() - 1;
    } else {
      literal_written_.emplace(prefix, literal_ns_.size() - 1);
    }
  };
  need(q.prefix, q.ns);
  literal_attrs_.clear();
  for (const PendingAttr& a : attrs_) {
    if (!a.name.prefix.empty()) need(a.name.prefix, a.name.ns);
    literal_attrs_.push_back(a);
  }
  literal_order_.clear();
  for (std::size_t i = first_new; i < literal_ns_.size(); ++i) literal_order_.push_back(i);
  std::sort(literal_order_.begin(), literal_order_.end(),
            [&](std::size_t x, std::size_t y) { return literal_ns_[x].prefix < literal_ns_[y].prefix; });
  for (std::size_t i : literal_order_) {
    out += literal_ns_[i].prefix.empty() ? " xmlns" : " xmlns:";
    out += literal_ns_[i].prefix;
    out += "=\"";
    append_escaped_attr(out, literal_ns_[i].uri);
    out.push_back('"');
  }
  std::sort(literal_attrs_.begin(), literal_attrs_.end(), [](const PendingAttr& x, const PendingAttr& y) {
    return std::tie(x.name.ns, x.name.local) < std::tie(y.name.ns, y.name.local);
  });
  for (const PendingAttr& a : literal_attrs_) {
    out.push_back(' ');
    append_qname(out, a.name);
    out += "=\"";
    append_escaped_attr(out, a.value);
    out.push_back('"');
  }
  out.push_back('>');
  ++literal_depth_;
}

void Parser::end_literal_element(const QName& q) {
  std::string& out = frames_[depth_ - 1].text;
  out += "</";
  append_qname(out, q);
  out.push_back('>');
  while (literal_ns_.size() > literal_ns_marks_.back()) {
    const LiteralNs& d = literal_ns_.back();
    auto it = literal_written_.find(d.prefix);
    if (d.shadowed == kNoBinding) {
      literal_written_.erase(it);
    } else {
      it->second = d.shadowed;
    }
    literal_ns_.pop_back();
  }
  literal_ns_marks_.pop_back();
  --literal_depth_;
}

void Parser::end_element() {
  Frame& f = frames_[depth_ - 1];
  switch (f.mode) {
    case Mode::Property: {
      RdfTerm& o = scratch_;
      o.kind = TermKind::Literal;
      o.value.assign(f.text);
      if (f.has_datatype) {
        o.datatype.assign(f.datatype);
        o.language.clear();
      } else if (!lang().empty()) {
        o.datatype.assign(vocab::rdf_lang_string);
        o.language.assign(lang());
      } else {
        o.datatype.assign(vocab::xsd_string);
        o.language.clear();
      }
      emit_reified(f, frames_[depth_ - 2].subject, o);
      break;
    }
    case Mode::Literal: {
      RdfTerm obj = RdfTerm::literal(f.text, std::string(vocab::rdf_xml_literal));
      emit_reified(f, frames_[depth_ - 2].subject, obj);
      break;
    }
    case Mode::Collection: {
      RdfTerm nil = RdfTerm::iri(kRdfNil);
      if (f.has_items) {
        emit(f.subject, kRdfRest, nil);
      } else {
        emit_reified(f, frames_[depth_ - 2].subject, nil);
      }
      break;
    }
    default:
      break;
  }
  if (f.pushed_base) bases_.pop_back();
  if (f.pushed_lang) langs_.pop_back();
  --depth_;
}

void Parser::text(std::string_view s) {
  if (depth_ == 0) return;
  Frame& f = frames_[depth_ - 1];
  switch (f.mode) {
    case Mode::Property:
      f.text.append(s);
      return;
    case Mode::Literal:
      append_escaped_text(f.text, s);
      return;
    default:
      if (!all_space(s)) fail(std::string(kTextNotAllowed));
      return;
  }
}

}  // namespace

namespace {

std::expected<void, ParseError> parse(std::string_view text, std::string_view base_iri, const TripleSink* sink,
                                      const TermSink* term_sink, const RdfXmlOptions& options) {
  std::size_t delivered = 0;
  {
    Parser fast(base_iri, sink, term_sink, options);
    if (fast.run_fast(text)) return {};
    delivered = fast.delivered();
  }
  Parser p(base_iri, sink, term_sink, options);
  return p.run(text, delivered);
}

}  // namespace

namespace detail {

bool parse_rdf_xml_fast(std::string_view text, std::string_view base_iri, const TripleSink& sink,
                        const RdfXmlOptions& options) {
  Parser p(base_iri, &sink, nullptr, options);
  return p.run_fast(text);
}

std::expected<void, ParseError> parse_rdf_xml_expat(std::string_view text, std::string_view base_iri,
                                                    const TripleSink& sink, const RdfXmlOptions& options) {
  Parser p(base_iri, &sink, nullptr, options);
  return p.run(text, 0);
}

}  // namespace detail

bool parse_rdf_xml_piece(std::string_view text, std::size_t begin, std::size_t end, std::string_view base_iri,
                         const TermSink& sink, const RdfXmlOptions& options, RdfXmlPiece& out) {
  if (begin > end || end > text.size()) return false;
  Parser p(base_iri, nullptr, &sink, options);
  return p.run_piece(text, begin, end, out);
}

std::expected<void, ParseError> parse_rdf_xml(std::string_view text, std::string_view base_iri,
                                              const TripleSink& sink, const RdfXmlOptions& options) {
  return parse(text, base_iri, &sink, nullptr, options);
}

std::expected<void, ParseError> parse_rdf_xml_terms(std::string_view text, std::string_view base_iri,
                                                    const TermSink& sink, const RdfXmlOptions& options) {
  return parse(text, base_iri, nullptr, &sink, options);
}

std::expected<std::vector<RdfTriple>, ParseError> parse_rdf_xml_triples(std::string_view text,
                                                                        std::string_view base_iri,
                                                                        const RdfXmlOptions& options) {
  std::vector<RdfTriple> out;
  auto r = parse_rdf_xml(text, base_iri, [&](const RdfTriple& t) { out.push_back(t); }, options);
  if (!r) return std::unexpected(std::move(r.error()));
  return out;
}

}  // namespace rdf
