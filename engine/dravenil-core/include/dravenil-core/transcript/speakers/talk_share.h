#pragma once

// How much of the edited programme's speech each participant holds: the kept
// time of every word and filler attributed to a participant, as a share of
// all speech whose speaker is known or plainly unclear.

#include "dravenil-core/ids.h"

#include <span>
#include <utility>
#include <vector>

namespace dravenil::core {
struct Token;
}  // namespace dravenil::core

namespace dravenil::core::edl {
class Timeline;
}  // namespace dravenil::core::edl

namespace dravenil::core::transcript::speakers {

// One participant as the talk share sees it.
struct ShareParticipant {
  ParticipantId id;
  bool retired = false;
};

struct TalkShare {
  // One per participant given, in the given order; retired ones hold 0.
  std::vector<std::pair<ParticipantId, float>> shares;
  // The share of speech in the states ambiguous and no_evidence.
  float unclear = 0.0F;
};

// Words and fillers that are not inserted count with their time kept by
// `timeline` (its segments' source ranges, sorted and disjoint). A token counts
// for its participant when that one is listed and not retired, else as unclear
// in the states ambiguous and no_evidence, else nowhere. Every share is 0 when
// nothing counts.
TalkShare talk_share(std::span<const Token> tokens, const edl::Timeline& timeline,
                     std::span<const ShareParticipant> participants);

}  // namespace dravenil::core::transcript::speakers
