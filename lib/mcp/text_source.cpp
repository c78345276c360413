/*
 * Gathers a text source's pieces into one string, reserving the length first when the source knows
 * it.
 */
#include "mcp/text_source.hpp"

namespace mcp {

std::string read_whole(const TextSource& source) {
  std::string text;
  if (auto size = source.size()) text.reserve(*size);
  auto reader = source.read();
  for (auto piece = reader->next(); !piece.empty(); piece = reader->next()) text.append(piece);
  return text;
}

}  // namespace mcp
