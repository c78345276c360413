// A strict, fast tokenizer for the XML that RDF/XML documents are written in, pulled one token at a time.
//
// It reads the common form of such documents: UTF-8 text with an optional byte-order mark and XML declaration,
// comments, a DOCTYPE that declares internal entities of plain text, elements with ASCII names, attributes,
// character data with entity and character references, and CDATA sections. Names, attribute values and text are
// views into the document wherever nothing needs decoding. Everything else (other DOCTYPEs, processing
// instructions, names beyond ASCII, other encodings) and every well-formedness error ends the tokens with GiveUp,
// so that the caller can read the document with a full XML parser instead; up to that point the tokens are the
// events such a parser reports for the same text.
//
// A document can also be read a piece at a time: after the root's start tag, the tokenizer jumps to where a piece
// begins and takes the piece's end for the end of the root's content (see resume_at).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rdf {

struct XmlAttribute {
  std::string_view name;   // as written, prefix included
  std::string_view value;  // references replaced, white space normalised
};

enum class XmlToken : unsigned char {
  StartElement,  // name() and attributes() in document order; an empty-element tag gives a StartElement, then an
                 // EndElement
  EndElement,    // name()
  Text,          // text(): character data or a CDATA section's content; a run of text may come in several tokens
  Comment,       // text(): what stands between "<!--" and "-->"
  End,           // the document ended, well-formed
  GiveUp,        // not handled here or not well-formed; every later call gives GiveUp again
};

class XmlTokenizer {
 public:
  explicit XmlTokenizer(std::string_view document);

  XmlToken next();

  // Bytes of the document read so far: where the next token starts.
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
  // Right after the root's start tag (of an element that is not empty), goes on reading at `begin`, as if that tag
  // ended there. When `end` is before the document's end, the text stops at `end`: reaching it with the root alone
  // open gives End, reaching it anywhere else (inside a tag, a nested element, or after the root's end tag)
  // GiveUp. Reading the pieces between boundaries so, each with a tokenizer of its own, gives the tokens of the
  // whole document, but for runs of text split at the boundaries, provided each piece reads to its End. False, and
  // nothing changes, when the last token was not such a start tag or `begin` lies before its end.
  bool resume_at(std::size_t begin, std::size_t end);
  // Bytes that entity references have added so far.
  std::size_t expanded() const { return static_cast<std::size_t>(end_of_document_ - begin_) - expansion_left_; }

  // The current token's parts; valid until the next call.
  std::string_view name() const { return name_; }
  std::string_view text() const { return text_; }
  std::span<const XmlAttribute> attributes() const { return attributes_; }

 private:
  enum class Place : unsigned char { Prolog, Content, Epilog };

  XmlToken give_up();
  bool read_declaration();
  XmlToken read_markup_outside();
  XmlToken read_start_tag();
  XmlToken read_end_tag();
  XmlToken read_comment();
  XmlToken read_cdata();
  XmlToken read_text();
  void set_text_lines(std::string_view content);
  bool read_name(std::string_view& out);
  bool repeated(std::string_view name);
  bool read_attribute_value(char quote, std::string_view& out);
  bool read_reference(std::string& out, bool in_value);
  bool read_doctype();
  bool read_entity_declaration();
  bool skip_space();

  bool at_cut() const { return cut_ && open_.size() == 1; }

  const char* begin_;
  const char* p_;
  const char* end_;
  const char* end_of_document_;
  bool cut_ = false;  // end_ is where a piece of the document stops, not the document's end
  Place place_ = Place::Prolog;
  bool gave_up_ = false;
  bool pending_end_ = false;  // the last StartElement was an empty-element tag
  bool seen_doctype_ = false;
  std::size_t expansion_left_;  // bytes that entity references may still add: the document's size at first

  std::string_view name_;
  std::string_view text_;
  std::vector<XmlAttribute> attributes_;
  std::vector<std::string_view> open_;  // names of the open elements, outermost first
  std::string text_buf_;                // text_ when it needed decoding or line-end normalisation
  std::string value_buf_;               // decoded attribute values of the current tag
  struct Decoded {
    std::size_t attribute, offset, size;
  };
  std::vector<Decoded> decoded_;  // which attribute values live in value_buf_
  std::unordered_set<std::string_view> names_;  // the current tag's attribute names, once it has many
  std::unordered_map<std::string_view, std::string_view> entities_;  // declared in the DOCTYPE: name, value
};

}  // namespace rdf
