#include "dravenil-core/transcript/alignment/alignment_anchors.h"

#include "dravenil-core/transcript/alignment/validity_basis.h"

#include <algorithm>

namespace dravenil::core::transcript::alignment {
namespace {

bool engine_word_on(const Token& token, const TrackId& track) {
  return token.track == track && engine_word(token) != nullptr;
}

}  // namespace

std::optional<Anchors> anchors(std::span<const Token> tokens, const TrackId& track,
                               std::span<const std::size_t> positions) {
  if (std::any_of(positions.begin(), positions.end(), [&](std::size_t p) { return p >= tokens.size(); }))
    return std::nullopt;
  Anchors out;
  std::size_t first = tokens.size();
  std::size_t last = 0;
  for (std::size_t p : positions) {
    if (tokens[p].track != track) continue;
    out.group.push_back(&tokens[p]);
    first = std::min(first, p);
    last = std::max(last, p);
  }
  if (out.group.empty()) return std::nullopt;

  // Nearest first, then turned into transcript order.
  for (std::size_t p = first; p > 0 && out.context.size() < anchor_context; --p) {
    if (engine_word_on(tokens[p - 1], track)) out.context.push_back(&tokens[p - 1]);
  }
  std::reverse(out.context.begin(), out.context.end());
  for (std::size_t p = first; p <= last; ++p) {
    if (engine_word_on(tokens[p], track)) out.context.push_back(&tokens[p]);
  }
  std::size_t after = 0;
  for (std::size_t p = last + 1; p < tokens.size() && after < anchor_context; ++p) {
    if (!engine_word_on(tokens[p], track)) continue;
    out.context.push_back(&tokens[p]);
    ++after;
  }
  return out;
}

}  // namespace dravenil::core::transcript::alignment
