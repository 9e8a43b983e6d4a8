#include "dravenil-core/transcript/speakers/talk_share.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/speakers/talk_tally.h"
#include "frame_values.h"
#include "named_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

// The kept frames of a token counted one frame at a time.
std::uint64_t kept_by_frame(const Timeline& t, const Token& token) {
  std::uint64_t n = 0;
  for (std::uint64_t f = token.start.value; f < token.end.value; ++f) {
    n += std::ranges::any_of(
        t.segments(), [&](const Timeline::Segment& s) { return s.source_start.value <= f && f < s.source_end.value; });
  }
  return n;
}

// The one-sweep sum over tokens in ascending start, the same tokens in any
// order, and a tally built token by token (with tokens taken away and added
// back) must hold the same sums, so the shares agree to the bit.
TEST(TalkShare, SweepTokenByTokenAndAnyOrderAgree) {
  using S = AttributionState;
  std::mt19937 random(7);
  const auto below = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
  const std::vector<ShareParticipant> people = {{ann, false}, {bob, false}, {kGone, true}};
  const std::vector<std::optional<ParticipantId>> speakers = {ann, bob, kGone, std::nullopt};
  for (int round = 0; round < 20; ++round) {
    std::vector<KeptRange> ranges;
    for (std::uint64_t at = below(30); at < 2000; at += 1 + below(80)) {
      const std::uint64_t end = at + 1 + below(120);
      ranges.push_back({Frames{at}, Frames{end}});
      at = end;
    }
    const Timeline t = kept(ranges);
    std::vector<Token> tokens;
    for (int i = 0; i < 200; ++i) {
      const std::uint64_t start = below(2000);
      tokens.push_back(token(start, start + below(300), below(2) ? S::manual : S::ambiguous, speakers[below(4)],
                             below(4) == 0 ? TokenKind::filler : TokenKind::word));
    }
    std::ranges::sort(tokens, {}, &Token::start);
    const TalkShare swept = talk_share(tokens, t, people);

    std::vector<Token> shuffled = tokens;
    std::ranges::shuffle(shuffled, random);
    TalkTally one_by_one(people);
    for (const Token& each : shuffled) {
      EXPECT_EQ(kept_frames(t, each.start, each.end), kept_by_frame(t, each));
      one_by_one.add(each, kept_by_frame(t, each));
    }
    for (std::size_t i = 0; i < shuffled.size(); i += 3) one_by_one.remove(shuffled[i], kept_by_frame(t, shuffled[i]));
    for (std::size_t i = 0; i < shuffled.size(); i += 3) one_by_one.add(shuffled[i], kept_by_frame(t, shuffled[i]));

    for (const TalkShare& other : {talk_share(shuffled, t, people), one_by_one.share()}) {
      EXPECT_EQ(other.shares, swept.shares);
      EXPECT_EQ(other.unclear, swept.unclear);
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace dravenil::core
