// The MCP server framework, everything at once: records, errors, the handler interface and both transports.
#pragma once

#include "mcp/errors.hpp"
#include "mcp/event_store.hpp"
#include "mcp/handler.hpp"
#include "mcp/http_server.hpp"
#include "mcp/records.hpp"
#include "mcp/runtime.hpp"
#include "mcp/server_error.hpp"
#include "mcp/stdio_server.hpp"
