// The shape of a tool's one description: its MCP name and description, its subcommand and about text, its fields
// and its tool function. The decoder of a call's arguments, the catalogue's input schema, the subcommand's options
// and the dispatch are all derived from it (see tool_table.hpp for the twelve descriptions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/functions.hpp"

namespace tavoro {

// How a field is carried, as the member's type tells: a text, a list of texts, a count (with its default), a flag
// (false by default) or an optional text.
enum class FieldKind { text, texts, count, flag, optional_text };

template <class T>
struct KindOfMember;
template <>
struct KindOfMember<std::string> : std::integral_constant<FieldKind, FieldKind::text> {};
template <>
struct KindOfMember<std::vector<std::string>> : std::integral_constant<FieldKind, FieldKind::texts> {};
template <>
struct KindOfMember<std::uint64_t> : std::integral_constant<FieldKind, FieldKind::count> {};
template <>
struct KindOfMember<bool> : std::integral_constant<FieldKind, FieldKind::flag> {};
template <>
struct KindOfMember<std::optional<std::string>> : std::integral_constant<FieldKind, FieldKind::optional_text> {};

// A member of record R of one of the five kinds.
template <class R>
using FieldMember = std::variant<std::string R::*, std::vector<std::string> R::*, std::uint64_t R::*, bool R::*,
                                 std::optional<std::string> R::*>;

// A field as a command-line option.
struct OptionDescription {
  std::string_view id;         // the key of its parsed value; in upper case, the value name shown by help
  std::string_view long_name;  // with its two dashes
  std::string_view help;
};

template <class R>
struct FieldDescription {
  std::string_view name;  // the record member's name, which is also its JSON key and its property name
  FieldMember<R> member;
  std::string_view description;  // the property description of the catalogue
  OptionDescription option;
};

template <class R>
struct ToolDescription {
  std::string_view name;  // the MCP tool name
  std::string_view description;
  std::string_view subcommand;
  std::string_view about;
  std::vector<FieldDescription<R>> fields;  // in the record's declaration order
  // The tool function: one that edits a file is lent the call's turn, to give back while it waits for another
  // process (see begin_file_edit).
  std::variant<Task<ToolResult> (*)(SharedManager, R), Task<ToolResult> (*)(SharedManager, R, Turn*)> run;
};

template <class R>
FieldKind field_kind(const FieldDescription<R>& field) {
  return std::visit([]<class T>(T R::*) { return KindOfMember<T>::value; }, field.member);
}

// Whether a call must give the field: counts and flags have defaults, and an optional text may be nothing.
inline bool required_in_call(FieldKind kind) { return kind == FieldKind::text || kind == FieldKind::texts; }

}  // namespace tavoro
