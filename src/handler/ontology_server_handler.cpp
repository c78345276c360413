#include "handler/ontology_server_handler.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "mcp/request_ticket.hpp"
#include "tools/catalogue.hpp"
#include "tools/dispatch.hpp"
#include "tools/functions.hpp"

namespace tavoro {

namespace {

std::string argument_or_mark(const std::map<std::string, std::string>& arguments, const std::string& key) {
  auto it = arguments.find(key);
  return it == arguments.end() ? "?" : it->second;
}

mcp::PromptArgument prompt_argument(std::string name, std::string description) {
  mcp::PromptArgument argument;
  argument.name = std::move(name);
  argument.description = std::move(description);
  argument.required = true;
  return argument;
}

mcp::PromptDescriptor prompt(std::string name, std::string description, std::vector<mcp::PromptArgument> arguments) {
  mcp::PromptDescriptor descriptor;
  descriptor.name = std::move(name);
  descriptor.description = std::move(description);
  descriptor.arguments = std::move(arguments);
  return descriptor;
}

// Clears a flag when it goes out of scope, however the scope is left.
struct ClearOnExit {
  std::atomic<bool>& flag;
  ~ClearOnExit() { flag.store(false, std::memory_order_release); }
};

// The one file that the call names, if it names one.
const std::string* named_file(const OntologyTools& call) {
  return std::visit(
      [](const auto& record) -> const std::string* {
        if constexpr (requires { record.owl_file_path; }) {
          return &record.owl_file_path;
        } else {
          return nullptr;
        }
      },
      call);
}

// Runs the call once its turn has come, unless its time-out withdrew it while it waited. The call is lent its
// turn: an edit that waits for another process's lock on its file gives it back meanwhile, and an edit that finds
// an earlier edit of its file waiting so gives its turn back too and waits behind that one.
mcp::Task<ToolResult> run_in_turn(SharedManager manager, std::shared_ptr<AsyncSharedMutex> turns,
                                  std::shared_ptr<FileEditLines> edit_lines,
                                  std::shared_ptr<mcp::RequestTicket> ticket, OntologyTools call) {
  // Calls that only read a loaded file take their turns together (see OntologyServerHandler::turns_).
  const bool shared = !edits_a_file(call);
  if (shared) {
    co_await turns->lock_shared();
  } else {
    co_await turns->lock();
  }
  Turn turn(*turns, shared);
  if (auto withdrawn = start_unless_withdrawn(ticket.get())) co_return std::unexpected(std::move(*withdrawn));
  std::optional<FileEditLines::Place> place;
  const std::string* edited = shared ? nullptr : named_file(call);
  if (edited) {
    place.emplace(edit_lines->join(*edited));
    if (!place->try_take()) {
      turn.give_back();
      co_await place->take();
    }
  }
  co_return co_await run_tool(std::move(manager), std::move(call), &turn);
}

}  // namespace

std::vector<mcp::PromptDescriptor> prompt_catalogue() {
  return {
      prompt("ask_for_axioms_about", "Generate a prompt asking what axioms include a given topic string",
             {prompt_argument("topic", "The topic to search axioms for")}),
      prompt("add_subclass_of", "Generate a prompt to add a subClassOf axiom",
             {prompt_argument("child", "The subclass (child class)"),
              prompt_argument("parent", "The superclass (parent class)")}),
  };
}

std::vector<mcp::ResourceDescriptor> resource_catalogue() {
  mcp::ResourceDescriptor active;
  active.uri = std::string(active_resource_uri);
  active.name = "active";
  active.description = "List of currently loaded ontology file paths";
  active.mime_type = "application/json";
  return {active};
}

std::optional<std::string> prompt_text(std::string_view name, const std::map<std::string, std::string>& arguments) {
  if (name == "add_subclass_of") {
    return fmt::format("Add a subClassOf axiom where the subclass is '{}' and the superclass is '{}'",
                       argument_or_mark(arguments, "child"), argument_or_mark(arguments, "parent"));
  }
  if (name == "ask_for_axioms_about") {
    return fmt::format("What axioms include the string '{}'?", argument_or_mark(arguments, "topic"));
  }
  return std::nullopt;
}

mcp::Task<std::expected<mcp::ListToolsResult, mcp::RpcError>> OntologyServerHandler::list_tools(
    mcp::PaginatedRequestParams) {
  mcp::ListToolsResult result;
  result.tools = tool_definitions();
  co_return result;
}

mcp::Task<std::expected<mcp::CallToolResult, mcp::ToolError>> OntologyServerHandler::call_tool(
    mcp::CallToolRequestParams params) {
  auto ticket = std::move(params.ticket);
  auto call = parse_tool_call(std::move(params));
  if (!call) co_return std::unexpected(mcp::ToolError{call.error().message()});
  // An if rather than a conditional expression: GCC 12 destroys the result twice when co_await sits in one.
  ToolResult result;
  if (auto* query = std::get_if<SparqlQuery>(&*call)) {
    auto task = run_withdrawable_sparql_query(manager_, std::move(*query), std::move(ticket));
    if (placement_.warm_queries && !warm_queries_busy_.exchange(true, std::memory_order_acquire)) {
      const ClearOnExit free_again{warm_queries_busy_};
      result = co_await boost::asio::co_spawn(*placement_.warm_queries, std::move(task), boost::asio::use_awaitable);
    } else if (placement_.queries) {
      result = co_await boost::asio::co_spawn(*placement_.queries, std::move(task), boost::asio::use_awaitable);
    } else {
      result = co_await std::move(task);
    }
  } else {
    // A caller whose thread serves nothing else meanwhile keeps the call: a hand-off costs two thread wake-ups.
    const bool stay = ticket && ticket->caller_thread_is_free;
    auto task = run_in_turn(manager_, turns_, edit_lines_, std::move(ticket), std::move(*call));
    if (placement_.store_calls && !stay) {
      result = co_await boost::asio::co_spawn(*placement_.store_calls, std::move(task), boost::asio::use_awaitable);
    } else {
      result = co_await std::move(task);
    }
  }
  if (!result) co_return std::unexpected(mcp::ToolError{result.error().message()});
  co_return std::move(*result);
}

mcp::Task<std::expected<mcp::ListPromptsResult, mcp::RpcError>> OntologyServerHandler::list_prompts(
    mcp::PaginatedRequestParams) {
  mcp::ListPromptsResult result;
  result.prompts = prompt_catalogue();
  co_return result;
}

mcp::Task<std::expected<mcp::GetPromptResult, mcp::RpcError>> OntologyServerHandler::get_prompt(
    mcp::GetPromptRequestParams params) {
  auto text = prompt_text(params.name, params.arguments.value_or(std::map<std::string, std::string>{}));
  if (!text) co_return std::unexpected(mcp::invalid_params_error(fmt::format("Unknown prompt: {}", params.name)));
  mcp::GetPromptResult result;
  result.messages.push_back(mcp::PromptMessage{"user", mcp::text_content(std::move(*text))});
  co_return result;
}

mcp::Task<std::expected<mcp::ListResourcesResult, mcp::RpcError>> OntologyServerHandler::list_resources(
    mcp::PaginatedRequestParams) {
  mcp::ListResourcesResult result;
  result.resources = resource_catalogue();
  co_return result;
}

mcp::Task<std::expected<mcp::ReadResourceResult, mcp::RpcError>> OntologyServerHandler::read_resource(
    mcp::ReadResourceRequestParams params) {
  // The lock comes first, so a read of any URI waits for the tool call in progress.
  auto lock = co_await lock_manager(manager_);
  if (params.uri != active_resource_uri) {
    lock.release();
    co_return std::unexpected(mcp::invalid_params_error(fmt::format("Unknown resource URI: {}", params.uri)));
  }
  nlohmann::json paths = nlohmann::json::array();
  for (auto& key : lock->keys()) paths.push_back(std::move(key));
  std::string text;
  try {
    text = paths.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const nlohmann::json::exception& e) {
    text = fmt::format("Error: {}", e.what());
  }
  lock.release();
  mcp::ReadResourceResult result;
  result.contents.push_back(mcp::TextResourceContents{params.uri, "application/json", std::move(text)});
  co_return result;
}

}  // namespace tavoro
