#pragma once

// The measurements under cut membership: where a token is audible on its own
// track, which candidate cut covers most of that, and the kind a committed
// cut's source record gets. A cut's edges rarely fall on word boundaries, so
// a token belongs to the cut that removes most of what can be heard of it,
// not to the cut it was selected for.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/clean_up_branch.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/membership/cut_source.h"

#include <optional>
#include <span>
#include <vector>

namespace dravenil::core {
struct Token;
}  // namespace dravenil::core

namespace dravenil::core::transcript::membership {

// The audible parts of `token` in time order: the 10 ms rows of its span
// whose level in its track's column reaches max(0.05 × the loudest of them,
// 0.001), each clipped to the token and the session. The whole span is the
// one part of a pause, of a token without a track or whose track is not in
// `tracks` (the cache's track order), and of a token with no loud row. The
// token's rows must be cached, else the span to read first.
deletion::FrameLevels<std::vector<FrameSpan>> measured_parts(const Token& token, std::span<const TrackId> tracks,
                                                             const deletion::FrameCache& cache);

// How a set of candidate cuts covers a set of parts.
struct Coverage {
  // The candidate with the greatest cover (the earlier start on equal
  // covers, the later in the list on equal starts too); none without
  // candidates.
  std::optional<ActiveCut> best;
  Frames covered;  // the candidates' covers summed
  Frames total;    // the parts' lengths summed
};
Coverage coverage(std::span<const FrameSpan> parts, std::span<const ActiveCut> candidates);

// The best candidate when there are parts and the candidates together cover
// strictly more than half of their length; else none.
std::optional<ActiveCut> covering_most(std::span<const FrameSpan> parts, std::span<const ActiveCut> candidates);

// The kind of the source record of one committed cut planned by `branch`
// over `tokens` (in view order).
CutSourceKind source_kind(CleanUpBranch branch, std::span<const Token> tokens);

}  // namespace dravenil::core::transcript::membership
