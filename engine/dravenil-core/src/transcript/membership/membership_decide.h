#pragma once

// One token's cut membership against the indexed sources and active cuts,
// and the frame spans deciding it reads: the rules membership.h states, for
// a single token, shared by the whole decision and the one kept up to date.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/membership/cut_source.h"

#include <optional>
#include <span>
#include <vector>

namespace dravenil::core {
struct Token;
}  // namespace dravenil::core

namespace dravenil::core::transcript::membership {

struct SourceIndex;
class ActiveIndex;

// Words and fillers: the tokens whose levels decide their membership.
bool spoken(const Token& token);

// Whether any of `cuts`, widened by half its fade on each side, meets
// [start, end).
bool reached_by(std::span<const ActiveCut> cuts, Frames start, Frames end);

// The run of `token`, or none. `candidates` is scratch space.
deletion::FrameLevels<std::optional<CutId>> decide_token(const Token& token, std::span<const TrackId> tracks,
                                                         const SourceIndex& sources, const ActiveIndex& active,
                                                         const deletion::FrameCache& cache,
                                                         std::vector<ActiveCut>& candidates);

// Appends the spans deciding `token` reads: the token when it is spoken and
// meets an active cut, then each kept record of it that its run reaches.
void token_reads(const Token& token, const SourceIndex& sources, const ActiveIndex& active,
                 std::vector<FrameSpan>& reads);

}  // namespace dravenil::core::transcript::membership
