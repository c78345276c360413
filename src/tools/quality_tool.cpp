// The quality tool: the OQuaRE report of one file as pretty JSON, evaluated and written under the store's lock.
#include "quality/evaluate_quality.hpp"
#include "tools/functions.hpp"

namespace tavoro {

Task<ToolResult> run_test_quality(SharedManager manager, TestQuality args) {
  co_return co_await with_entry(std::move(manager), args.owl_file_path, false, [](const LoadedOntology& entry) -> ToolResult {
    return text_result(quality::serialize_quality_report(quality::evaluate_quality(entry.ontology)));
  });
}

}  // namespace tavoro
