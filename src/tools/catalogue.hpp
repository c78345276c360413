// The tool catalogue answered to tools/list.
#pragma once

#include <vector>

#include "mcp/records.hpp"

namespace tavoro {

// The twelve descriptors in tool order, built afresh on every call.
std::vector<mcp::ToolDescriptor> tool_definitions();

}  // namespace tavoro
