// The quality tool: the OQuaRE report of one file as pretty JSON, evaluated and written under the store's lock.
#include "quality/evaluate_quality.hpp"
#include "tools/functions.hpp"

namespace tavoro {

Task<ToolResult> run_test_quality(SharedManager manager, TestQuality args) {
  auto lock = co_await lock_manager(std::move(manager));
  auto entry = lock->get_or_load(args.owl_file_path, false, false);
  if (!entry) co_return std::unexpected(ToolCallError::ontology(entry.error()));
  const quality::QualityReport report = quality::evaluate_quality((*entry)->ontology);
  co_return text_result(quality::serialize_quality_report(report));
}

}  // namespace tavoro
