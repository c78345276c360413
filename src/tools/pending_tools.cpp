// Tools whose engines this build does not have yet: they load the file like every tool and then say so.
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

Task<ToolResult> run_test_quality(SharedManager manager, TestQuality args) {
  co_return co_await not_available(std::move(manager), args.owl_file_path, "the quality evaluation");
}

}  // namespace tavoro
