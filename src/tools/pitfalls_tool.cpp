// The test_pitfalls tool: the requested ids from the `pitfalls` text, and the scan's report as pretty JSON, written
// while the store is still locked.
#include "tools/functions.hpp"
#include "unicode/case.hpp"
#include "unicode/trim.hpp"

namespace tavoro {

void parse_pitfall_ids(std::string_view text, PitfallIdSet& ids) {
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    const auto piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    ids.insert(unicode::to_upper(unicode::trim_white_space(piece)));  // empty pieces too: they select nothing
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

Task<ToolResult> run_test_pitfalls(SharedManager manager, TestPitfalls args) {
  std::optional<PitfallIdSet> requested;
  if (args.pitfalls) parse_pitfall_ids(*args.pitfalls, requested.emplace());
  co_return co_await with_entry(std::move(manager), args.owl_file_path, false, [&](const LoadedOntology& entry) -> ToolResult {
    const auto report = scan_pitfalls(entry.ontology, requested);
    return text_result(serialize_pitfall_report(report).dump(2, ' ', false, PitfallJson::error_handler_t::replace));
  });
}

}  // namespace tavoro
