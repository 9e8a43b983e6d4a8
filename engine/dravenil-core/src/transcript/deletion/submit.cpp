#include "transcript/deletion/submit.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/token.h"

#include <algorithm>
#include <unordered_set>

namespace dravenil::core::transcript::deletion {

std::vector<ViewRef> joined_pauses(const Table& table, std::span<const FrameSpan> spans, const PositionSet& selected) {
  std::vector<ViewRef> out;
  std::unordered_set<std::size_t> listed;
  for (const FrameSpan& span : spans) {
    const Table::Candidates candidates = table.candidates(span.from, span.to);
    for (std::size_t p = candidates.first; p < candidates.last; ++p) {
      const Token& token = table.token(p);
      if (token.kind != TokenKind::pause || !(span.from < token.end && token.start < span.to)) continue;
      if (selected.contains(p) || listed.contains(p)) continue;
      std::uint64_t covered = 0;
      for (const FrameSpan& other : spans)
        covered = sat_add(covered, shared_frames({token.start, token.end}, other).value);
      // More than half covered: twice the cover beats the length (a pause
      // covered by exactly half stays).
      if (token.end.value - token.start.value < sat_mul(2, covered)) {
        out.push_back(token.ref);
        listed.insert(p);
      }
    }
  }
  return out;
}

}  // namespace dravenil::core::transcript::deletion
