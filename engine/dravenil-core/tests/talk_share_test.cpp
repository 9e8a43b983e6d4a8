#include "dravenil-core/transcript/speakers/talk_share.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/token.h"
#include "frame_values.h"
#include "named_ids.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {

using namespace edl;
using namespace transcript::speakers;
namespace {

using testing::ann;
using testing::bob;
using testing::kept;

const ParticipantId kGone = *ParticipantId::parse("0d000000-0000-4000-8000-000000000003");

Token token(std::uint64_t start, std::uint64_t end, AttributionState state, std::optional<ParticipantId> who,
            TokenKind kind = TokenKind::word) {
  Token t;
  t.kind = kind;
  t.start = Frames{start};
  t.end = Frames{end};
  t.speaker.state = state;
  t.speaker.participant = who;
  return t;
}

TEST(TalkShare, CountsKeptSpeechOfKnownAndUnclearSpeakers) {
  using S = AttributionState;
  std::vector<Token> tokens = {
      token(0, 100, S::manual, ann),
      token(100, 200, S::suggested, bob, TokenKind::filler),
      token(200, 300, S::ambiguous, std::nullopt),
      token(300, 400, S::manual, kGone),                                // retired: nowhere
      token(400, 500, S::unassigned, std::nullopt),                     // nowhere
      token(500, 600, S::no_evidence, std::nullopt, TokenKind::pause),  // not speech
  };
  Token inserted = token(0, 100, S::manual, bob);
  inserted.inserted = true;
  tokens.push_back(inserted);
  // Bob's filler is half cut.
  const Timeline t = kept({{Frames{0}, Frames{150}}, {Frames{200}, Frames{1000}}});
  const std::vector<ShareParticipant> people = {{ann, false}, {bob, false}, {kGone, true}};

  const TalkShare share = talk_share(tokens, t, people);
  ASSERT_EQ(share.shares.size(), 3u);
  EXPECT_EQ(share.shares[0].first, ann);
  EXPECT_FLOAT_EQ(share.shares[0].second, 0.4F);
  EXPECT_FLOAT_EQ(share.shares[1].second, 0.2F);
  EXPECT_EQ(share.shares[2], (std::pair{kGone, 0.0F}));
  EXPECT_FLOAT_EQ(share.unclear, 0.4F);
}

TEST(TalkShare, NothingCountedGivesZeros) {
  const std::vector<Token> tokens = {token(0, 100, AttributionState::manual, ann)};
  const std::vector<ShareParticipant> people = {{ann, false}};
  for (const Timeline& t : {Timeline{}, kept({{Frames{100}, Frames{200}}})}) {
    const TalkShare share = talk_share(tokens, t, people);
    EXPECT_EQ(share.shares[0].second, 0.0F);
    EXPECT_EQ(share.unclear, 0.0F);
  }
}

}  // namespace
}  // namespace dravenil::core
