// The tool whose engine this build does not have yet: it loads the file like every tool and then says so.
#include "tools/functions.hpp"

namespace tavoro {

namespace {
Task<ToolResult> not_available(SharedManager manager, const std::string& path, const char* what) {
  auto lock = co_await lock_manager(std::move(manager));
  auto entry = lock->get_or_load(path, false, false);
  if (!entry) co_return std::unexpected(ToolCallError::ontology(entry.error()));
  co_return std::unexpected(ToolCallError::ontology(OntologyError::parse(std::string(what) + " is not available in this build")));
}
}  // namespace

Task<ToolResult> run_test_pitfalls(SharedManager manager, TestPitfalls args) {
  co_return co_await not_available(std::move(manager), args.owl_file_path, "the pitfall scan");
}

}  // namespace tavoro
