#pragma once

// The token of one word of the transcript view, made from its draft. Its cut
// is left to the caller.

#include <span>

#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/draft.h"

namespace dravenil::core::transcript::view {

struct TrackTranscript;

Token word_token(const Draft& draft, const TrackTranscript& track, TokenKind kind,
                 std::span<const ParticipantId> retired);

}  // namespace dravenil::core::transcript::view
