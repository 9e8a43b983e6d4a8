#include "transcript/deletion/also_removes.h"

namespace dravenil::core::transcript::deletion {

std::vector<TokenRef> also_removes(const Table& table, Frames start, Frames end, const PositionSet& excluded) {
  const Table::Candidates range = table.candidates(start, end);
  std::vector<TokenRef> out;
  for (std::size_t position = range.first; position < range.last; ++position) {
    const Token& token = table.token(position);
    if (!(start < token.end && token.start < end)) continue;
    if (!is_spoken(token.kind)) continue;
    if (excluded.contains(position) || table.cut_of(position)) continue;
    if (const TokenRef* ref = token.ref.as_token()) out.push_back(*ref);
  }
  return out;
}

}  // namespace dravenil::core::transcript::deletion
