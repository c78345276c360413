#include "tools/args.hpp"

#include <fmt/format.h>

#include "unicode/properties.hpp"
#include "unicode/utf8.hpp"

#include <cstring>

namespace tavoro {

namespace {

// ---- value descriptions --------------------------------------------------------------------------------------

// ---- decoding by kind ----------------------------------------------------------------------------------------

DecodeError invalid_type(const JsonValue& v, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", describe_json_value(v), expected)};
}

std::expected<std::string, DecodeError> decode_text(JsonValue& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return std::move(v.get_ref<std::string&>());
}

std::expected<std::optional<std::string>, DecodeError> decode_optional_text(JsonValue& v) {
  if (v.is_null()) return std::optional<std::string>{};
  auto t = decode_text(v);
  if (!t) return std::unexpected(t.error());
  return std::optional<std::string>(std::move(*t));
}

std::expected<std::vector<std::string>, DecodeError> decode_texts(JsonValue& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (auto& e : v) {
    auto t = decode_text(e);
    if (!t) return std::unexpected(t.error());
    out.push_back(std::move(*t));
  }
  return out;
}

std::expected<std::uint64_t, DecodeError> decode_count(const JsonValue& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < 0) return std::unexpected(DecodeError{fmt::format("invalid value: integer `{}`, expected u64", n)});
    return static_cast<std::uint64_t>(n);
  }
  return std::unexpected(invalid_type(v, "u64"));
}

std::expected<bool, DecodeError> decode_flag(const JsonValue& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

// One field of a record: its JSON key and how to decode into it.
template <class R>
struct Field {
  const char* name;
  bool required;
  std::expected<void, DecodeError> (*decode)(R&, JsonValue&);
};

template <auto Member>
std::expected<void, DecodeError> text_into(auto& r, JsonValue& v) {
  auto t = decode_text(v);
  if (!t) return std::unexpected(t.error());
  r.*Member = std::move(*t);
  return {};
}
template <auto Member>
std::expected<void, DecodeError> texts_into(auto& r, JsonValue& v) {
  auto t = decode_texts(v);
  if (!t) return std::unexpected(t.error());
  r.*Member = std::move(*t);
  return {};
}
template <auto Member>
std::expected<void, DecodeError> optional_into(auto& r, JsonValue& v) {
  auto t = decode_optional_text(v);
  if (!t) return std::unexpected(t.error());
  r.*Member = std::move(*t);
  return {};
}
template <auto Member>
std::expected<void, DecodeError> count_into(auto& r, JsonValue& v) {
  auto t = decode_count(v);
  if (!t) return std::unexpected(t.error());
  r.*Member = *t;
  return {};
}
template <auto Member>
std::expected<void, DecodeError> flag_into(auto& r, JsonValue& v) {
  auto t = decode_flag(v);
  if (!t) return std::unexpected(t.error());
  r.*Member = *t;
  return {};
}

template <class R>
std::expected<R, DecodeError> decode_record(JsonObject args, std::initializer_list<Field<R>> fields) {
  R record{};
  std::vector<bool> seen(fields.size(), false);
  for (auto& [key, value] : args) {  // a std::map: ascending byte order of keys
    std::size_t i = 0;
    for (const auto& f : fields) {
      if (key == f.name) {
        if (auto ok = f.decode(record, value); !ok) return std::unexpected(ok.error());
        seen[i] = true;
        break;
      }
      ++i;
    }
  }
  std::size_t i = 0;
  for (const auto& f : fields) {
    if (f.required && !seen[i]) return std::unexpected(DecodeError{fmt::format("missing field `{}`", f.name)});
    ++i;
  }
  return record;
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = unicode::decode_utf8(text, i);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\0': out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      default: break;
    }
    if (c == unicode::kInvalid) {
      out += "\\u{fffd}";  // the JSON reader passes only valid UTF-8; a stray byte shows as the replacement
    } else if (!unicode::is_printable(c)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
  return out;
}

std::string describe_json_value(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::value_t::null: return "null";
    case JsonValue::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case JsonValue::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case JsonValue::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case JsonValue::value_t::number_float: {
      // The reader's own shortest round-trip form, which keeps ".0" on whole numbers.
      return fmt::format("floating point `{}`", JsonValue(v.get<double>()).dump());
    }
    case JsonValue::value_t::string: return "string " + debug_quoted(v.get_ref<const std::string&>());
    case JsonValue::value_t::array: return "sequence";
    case JsonValue::value_t::object: return "map";
    default: return "unknown";
  }
}

#define FIELD(R, kind, member, required) Field<R>{#member, required, &kind##_into<&R::member>}

template <>
std::expected<AddAxiom, DecodeError> deserialize_tool_args<AddAxiom>(JsonObject a) {
  return decode_record<AddAxiom>(std::move(a), {FIELD(AddAxiom, text, owl_file_path, true),
                                                FIELD(AddAxiom, text, axiom_str, true)});
}
template <>
std::expected<AddAxioms, DecodeError> deserialize_tool_args<AddAxioms>(JsonObject a) {
  return decode_record<AddAxioms>(std::move(a), {FIELD(AddAxioms, text, owl_file_path, true),
                                                 FIELD(AddAxioms, texts, axiom_strs, true)});
}
template <>
std::expected<RemoveAxiom, DecodeError> deserialize_tool_args<RemoveAxiom>(JsonObject a) {
  return decode_record<RemoveAxiom>(std::move(a), {FIELD(RemoveAxiom, text, owl_file_path, true),
                                                   FIELD(RemoveAxiom, text, axiom_str, true)});
}
template <>
std::expected<FindAxioms, DecodeError> deserialize_tool_args<FindAxioms>(JsonObject a) {
  return decode_record<FindAxioms>(
      std::move(a), {FIELD(FindAxioms, text, owl_file_path, true), FIELD(FindAxioms, text, pattern, true),
                     FIELD(FindAxioms, count, limit, false), FIELD(FindAxioms, flag, include_labels, false),
                     FIELD(FindAxioms, optional, annotation_property, false)});
}
template <>
std::expected<GetAllAxioms, DecodeError> deserialize_tool_args<GetAllAxioms>(JsonObject a) {
  return decode_record<GetAllAxioms>(
      std::move(a), {FIELD(GetAllAxioms, text, owl_file_path, true), FIELD(GetAllAxioms, count, limit, false),
                     FIELD(GetAllAxioms, flag, include_labels, false),
                     FIELD(GetAllAxioms, optional, annotation_property, false)});
}
template <>
std::expected<AddPrefix, DecodeError> deserialize_tool_args<AddPrefix>(JsonObject a) {
  return decode_record<AddPrefix>(std::move(a), {FIELD(AddPrefix, text, owl_file_path, true),
                                                 FIELD(AddPrefix, text, prefix, true),
                                                 FIELD(AddPrefix, text, uri, true)});
}
template <>
std::expected<OntologyMetadata, DecodeError> deserialize_tool_args<OntologyMetadata>(JsonObject a) {
  return decode_record<OntologyMetadata>(std::move(a), {FIELD(OntologyMetadata, text, owl_file_path, true)});
}
template <>
std::expected<GetLabelsForIri, DecodeError> deserialize_tool_args<GetLabelsForIri>(JsonObject a) {
  return decode_record<GetLabelsForIri>(std::move(a), {FIELD(GetLabelsForIri, text, owl_file_path, true),
                                                       FIELD(GetLabelsForIri, text, iri, true),
                                                       FIELD(GetLabelsForIri, optional, annotation_property, false)});
}
template <>
std::expected<SetOntologyIri, DecodeError> deserialize_tool_args<SetOntologyIri>(JsonObject a) {
  return decode_record<SetOntologyIri>(std::move(a), {FIELD(SetOntologyIri, text, owl_file_path, true),
                                                      FIELD(SetOntologyIri, optional, iri, false),
                                                      FIELD(SetOntologyIri, optional, version_iri, false)});
}
template <>
std::expected<TestQuality, DecodeError> deserialize_tool_args<TestQuality>(JsonObject a) {
  return decode_record<TestQuality>(std::move(a), {FIELD(TestQuality, text, owl_file_path, true)});
}
template <>
std::expected<TestPitfalls, DecodeError> deserialize_tool_args<TestPitfalls>(JsonObject a) {
  return decode_record<TestPitfalls>(std::move(a), {FIELD(TestPitfalls, text, owl_file_path, true),
                                                    FIELD(TestPitfalls, optional, pitfalls, false)});
}
template <>
std::expected<SparqlQuery, DecodeError> deserialize_tool_args<SparqlQuery>(JsonObject a) {
  return decode_record<SparqlQuery>(std::move(a), {FIELD(SparqlQuery, texts, owl_file_paths, true),
                                                   FIELD(SparqlQuery, text, query, true)});
}

#undef FIELD

}  // namespace tavoro
