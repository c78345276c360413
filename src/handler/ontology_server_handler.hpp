// OntologyServerHandler: the MCP request handler of serve mode. It answers tools (list, call), the two prompts and
// the one resource; every other request gets the framework's default answer.
#pragma once

#include <vector>

#include "mcp/handler.hpp"
#include "ontology/manager.hpp"

namespace tavoro {

inline constexpr std::string_view active_resource_uri = "resource://active";

// The fixed catalogues.
std::vector<mcp::PromptDescriptor> prompt_catalogue();
std::vector<mcp::ResourceDescriptor> resource_catalogue();

// The text of a prompt, or nothing for an unknown name; an absent argument reads as "?".
std::optional<std::string> prompt_text(std::string_view name, const std::map<std::string, std::string>& arguments);

class OntologyServerHandler final : public mcp::McpRequestHandler {
 public:
  explicit OntologyServerHandler(SharedManager manager) : manager_(std::move(manager)) {}

  mcp::Task<std::expected<mcp::ListToolsResult, mcp::RpcError>> list_tools(mcp::PaginatedRequestParams) override;
  mcp::Task<std::expected<mcp::CallToolResult, mcp::ToolError>> call_tool(mcp::CallToolRequestParams) override;
  mcp::Task<std::expected<mcp::ListPromptsResult, mcp::RpcError>> list_prompts(mcp::PaginatedRequestParams) override;
  mcp::Task<std::expected<mcp::GetPromptResult, mcp::RpcError>> get_prompt(mcp::GetPromptRequestParams) override;
  mcp::Task<std::expected<mcp::ListResourcesResult, mcp::RpcError>> list_resources(
      mcp::PaginatedRequestParams) override;
  mcp::Task<std::expected<mcp::ReadResourceResult, mcp::RpcError>> read_resource(
      mcp::ReadResourceRequestParams) override;

 private:
  SharedManager manager_;
};

}  // namespace tavoro
