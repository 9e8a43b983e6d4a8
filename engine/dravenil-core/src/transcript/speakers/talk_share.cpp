#include "dravenil-core/transcript/speakers/talk_share.h"

#include "dravenil-core/transcript/speakers/talk_tally.h"

namespace dravenil::core::transcript::speakers {

TalkShare talk_share(std::span<const Token> tokens, const edl::Timeline& timeline,
                     std::span<const ShareParticipant> participants) {
  TalkTally tally(participants);
  tally.add_all(tokens, timeline);
  return tally.share();
}

}  // namespace dravenil::core::transcript::speakers
