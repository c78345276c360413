/*
 * Builds the catalogue answered to tools/list. Each tool in the table gets a descriptor with its
 * name, its description and a JSON Schema object. `property_schema` maps each field's kind to a
 * schema type, and `descriptor` collects the properties and the required list. `tool_definitions`
 * visits the tools through `for_each_tool`, so the descriptors follow the table's order.
 */
#include "tools/catalogue.hpp"

#include <string>

#include "tools/tool_table.hpp"

namespace tavoro {

namespace {

mcp::Json property_schema(FieldKind kind, std::string_view description) {
  mcp::Json s = mcp::Json::object();  // members in ascending byte order
  s["description"] = std::string(description);
  switch (kind) {
    case FieldKind::text: s["type"] = "string"; break;
    case FieldKind::texts:
      // A list of texts is an array whose items are strings.
      s["items"] = mcp::Json{{"type", "string"}};
      s["type"] = "array";
      break;
    case FieldKind::count: s["type"] = "integer"; break;
    case FieldKind::flag: s["type"] = "boolean"; break;
    case FieldKind::optional_text:
      // Marked nullable because decoding accepts null for an optional text and treats it as no
      // value.
      s["nullable"] = true;
      s["type"] = "string";
      break;
  }
  return s;
}

// Every field is a property; all but the optional texts are listed as required, the defaulted count and flag too.
template <class R>
mcp::ToolDescriptor descriptor(const ToolDescription<R>& tool) {
  mcp::Json props = mcp::Json::object();
  mcp::Json required = mcp::Json::array();
  for (const auto& field : tool.fields) {
    const FieldKind kind = field_kind(field);
    props[std::string(field.name)] = property_schema(kind, field.description);
    // Decoding does not require the defaulted count and flag, so the schema asks for more than a
    // call needs.
    if (kind != FieldKind::optional_text) required.push_back(std::string(field.name));
  }
  mcp::Json schema = mcp::Json::object();
  schema["properties"] = std::move(props);
  // The "required" member is written only when at least one field is required.
  if (!required.empty()) schema["required"] = std::move(required);
  schema["type"] = "object";
  mcp::ToolDescriptor d;
  d.name = std::string(tool.name);
  d.description = std::string(tool.description);
  d.input_schema = std::move(schema);
  return d;
}

}  // namespace

std::vector<mcp::ToolDescriptor> tool_definitions() {
  std::vector<mcp::ToolDescriptor> tools;
  // One descriptor per name in `tool_names`, so the reserve covers the whole table.
  tools.reserve(tool_names.size());
  for_each_tool([&](const auto& tool) { tools.push_back(descriptor(tool)); });
  return tools;
}

}  // namespace tavoro
