#include "participants/repoint.h"

#include <algorithm>

#include "dravenil-core/transcript/speakers/speaker_lists.h"

namespace dravenil::session::participants::repoint {

namespace {

// More than half of [span.from, span.to) lies inside `inside`: twice the
// shared length exceeds the span's length, compared without doubling.
bool mostly_inside(core::FrameSpan span, core::FrameSpan inside) {
  const std::uint64_t length = span.to.saturating_sub(span.from).value;
  return core::shared_frames(span, inside).value > length / 2;
}

bool mostly_inside_any(core::FrameSpan span, std::span<const core::FrameSpan> spans) {
  return std::any_of(spans.begin(), spans.end(), [&](core::FrameSpan s) { return mostly_inside(span, s); });
}

}  // namespace

std::vector<core::NewEdit> repointed(std::span<const core::ViewOverlay> overlays, std::span<const core::Token> tokens,
                                     const core::ParticipantId& participant,
                                     const std::optional<core::ParticipantId>& target) {
  const std::vector<core::transcript::speakers::Speaker> speakers = core::transcript::speakers::Speaker::of(overlays);
  std::vector<core::NewEdit> edits;
  for (std::size_t i = 0; i < speakers.size(); ++i) {
    const core::transcript::speakers::Speaker& assigned = speakers[i];
    if (assigned.participant != participant) continue;
    const core::FrameSpan range{assigned.start, assigned.end};
    const std::vector<core::FrameSpan> overrides = core::transcript::speakers::later_spans(speakers, i);

    std::vector<core::FrameSpan> pieces{range};
    for (const auto& later : overrides) pieces = core::transcript::speakers::subtract(pieces, later);
    if (range.to < range.from) pieces.clear();

    // Words split by a later assignment stay whole with whoever holds most of them.
    for (const auto& token : tokens) {
      if (token.kind == core::TokenKind::pause || token.track != assigned.track) continue;
      const core::FrameSpan span{token.start, token.end};
      if (mostly_inside(span, range) && !mostly_inside_any(span, overrides) && !mostly_inside_any(span, pieces)) {
        pieces.push_back(span);
      }
    }

    std::sort(pieces.begin(), pieces.end(),
              [](core::FrameSpan a, core::FrameSpan b) { return a.from != b.from ? a.from < b.from : a.to < b.to; });
    std::vector<core::FrameSpan> merged;
    for (const auto& piece : pieces) {
      if (!merged.empty() && !(merged.back().to < piece.from)) {
        merged.back().to = std::max(merged.back().to, piece.to);
      } else {
        merged.push_back(piece);
      }
    }
    for (const auto& piece : merged) {
      edits.push_back(core::NewEdit{core::EditPayload(
          core::AssignSpeakerPayload{core::PayloadVersion{}, assigned.track, piece.from, piece.to, target})});
    }
  }
  return edits;
}

}  // namespace dravenil::session::participants::repoint
