// A tools/call request into one typed call (OntologyTools), and a typed call to its tool function; both by the
// tools' descriptions (tool_table.hpp).
#pragma once

#include <expected>
#include <vector>

#include "mcp/records.hpp"
#include "tools/tool_call_error.hpp"
#include "tools/tool_table.hpp"

namespace tavoro {

// Decodes the arguments object into record R: members in ascending byte order of keys, the first undecodable value
// stops the walk, unknown keys are ignored; then the first required field that was not given is reported. The
// fields left out keep the record's defaults.
template <class R>
std::expected<R, DecodeError> deserialize_tool_args(JsonObject args) {
  const auto& fields = tool_description<R>().fields;
  R record{};
  std::vector<bool> given(fields.size(), false);
  for (auto* member : members_in_key_order(args)) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (member->first != fields[i].name) continue;
      auto decoded =
          std::visit([&](auto field) { return decode_value(member->second, record.*field); }, fields[i].member);
      if (!decoded) return std::unexpected(std::move(decoded.error()));
      given[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!given[i] && required_in_call(field_kind(fields[i]))) return std::unexpected(missing_field(fields[i].name));
  }
  return record;
}

// Matches the name against the twelve tools and decodes the arguments, in place, into that tool's record.
std::expected<OntologyTools, ToolCallError> parse_tool_call(mcp::CallToolRequestParams request);

// Runs the tool function of whichever record the call holds; an editing one is lent the call's turn.
Task<ToolResult> run_tool(SharedManager manager, OntologyTools call, Turn* turn = nullptr);

}  // namespace tavoro
