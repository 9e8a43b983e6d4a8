#include "transcript/insert_range.h"

#include <algorithm>
#include <vector>

#include "dravenil-core/frame_grid.h"
#include "session/open.h"

namespace dravenil::session::transcript::insert_range {

namespace {

constexpr std::uint64_t kMinGridFrames = 6;

// The track's tokens that can neighbour a word, in view order.
std::vector<const core::Token*> track_tokens(const Open& state, const core::TrackId& track) {
  std::vector<const core::Token*> tokens;
  for (const core::Token& token : state.transcripts.published->tokens()) {
    if (token.kind != core::TokenKind::pause && token.track == track) tokens.push_back(&token);
  }
  return tokens;
}

}  // namespace

core::Frames min_length(const Open& state) {
  if (!state.rate) return core::Frames{kMinGridFrames};
  return core::Frames{kMinGridFrames * core::FrameGrid::make(*state.rate, 0).frame_length};
}

core::Result<Range> checked_range(const Open& state, core::Frames start, core::Frames end) {
  const core::Frames length = end.saturating_sub(start);
  if (length < min_length(state) || end > state.tracks.session_len()) {
    return std::unexpected(core::EngineError::InvalidRange{});
  }
  return Range{start, end};
}

Range default_range(const Open& state, const core::TrackId& track, const std::optional<core::Token>& anchor) {
  const core::Frames minimum = min_length(state);
  const std::vector<const core::Token*> tokens = track_tokens(state, track);
  if (anchor) {
    const auto next = std::ranges::find_if(
        tokens, [&](const core::Token* t) { return t->start >= anchor->end && !(t->ref == anchor->ref); });
    if (next == tokens.end()) return Range{anchor->start, anchor->end};
    const core::Frames gap = (*next)->start.saturating_sub(anchor->end);
    if (gap < minimum) return Range{anchor->start, anchor->end};
    return Range{anchor->end, (*next)->start};
  }
  if (!tokens.empty()) {
    const core::Token& first = *tokens.front();
    if (first.start < minimum) return Range{first.start, first.end};
    return Range{core::Frames{0}, first.start};
  }
  const core::Frames session = std::max(state.tracks.session_len(), core::Frames{1});
  return Range{core::Frames{0}, std::min(session, minimum)};
}

}  // namespace dravenil::session::transcript::insert_range
