#include "transcript/insert_range.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "dravenil-core/transcript/view/token_index.h"
#include "epoch_fixture.h"

namespace dravenil::session::transcript {
namespace {

using core::Frames;

// At 48 kHz a grid frame is 480 frames, so an inserted word is at least 2880.
class InsertRange : public testing::EpochFixture {
 protected:
  void SetUp() override {
    EpochFixture::SetUp();
    open->rate = core::SampleRate{48000};
  }

  // Words of `track` over the given spans, published as the view.
  std::vector<core::Token> publish(const core::TrackId& track,
                                   std::vector<std::pair<std::uint64_t, std::uint64_t>> spans) {
    std::vector<core::Token> tokens;
    const core::TranscriptId transcript = core::TranscriptId::make();
    for (std::uint32_t i = 0; i < spans.size(); ++i) {
      core::Token token;
      token.ref = core::TokenRef::engine(transcript, i);
      token.track = track;
      token.start = Frames{spans[i].first};
      token.end = Frames{spans[i].second};
      tokens.push_back(token);
    }
    open->transcripts.published = std::make_shared<const core::transcript::view::TokenIndex>(
        core::transcript::view::TokenIndex::make(core::Revision{1}, tokens));
    return tokens;
  }

  using Range = insert_range::Range;
  static Range r(std::uint64_t a, std::uint64_t b) { return {Frames{a}, Frames{b}}; }
};

TEST_F(InsertRange, DefaultRangeTakesALongEnoughGap) {
  const core::TrackId track = add_track("a", std::vector<float>(96000, 0.0F));
  // word0 ends at 10000; word1 follows 40 ms later, word2 100 ms after word1.
  const auto tokens = publish(track, {{0, 10000}, {11920, 20000}, {24800, 30000}});
  EXPECT_EQ(insert_range::default_range(*open, track, tokens[0]), r(0, 10000));      // 1920 < 2880
  EXPECT_EQ(insert_range::default_range(*open, track, tokens[1]), r(20000, 24800));  // 4800: the gap
  EXPECT_EQ(insert_range::default_range(*open, track, tokens[2]), r(24800, 30000));  // nothing after
  EXPECT_EQ(insert_range::default_range(*open, track, std::nullopt), r(0, 10000));   // first word starts at 0
}

TEST_F(InsertRange, AtTheStartOfATrack) {
  const core::TrackId spoken = add_track("a", std::vector<float>(96000, 0.0F));
  publish(spoken, {{48000, 50000}});
  EXPECT_EQ(insert_range::default_range(*open, spoken, std::nullopt), r(0, 48000));
}

TEST_F(InsertRange, ATrackWithoutWordsInAShortProject) {
  // 20 ms of audio: the word takes the whole project.
  const core::TrackId silent = add_track("a", std::vector<float>(960, 0.0F));
  publish(silent, {});
  EXPECT_EQ(insert_range::default_range(*open, silent, std::nullopt), r(0, 960));
}

TEST_F(InsertRange, GivenRangesMustBeSixGridFramesWithinTheSession) {
  add_track("a", std::vector<float>(96000, 0.0F));
  struct Case {
    std::uint64_t start;
    std::uint64_t end;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{{1000, 3880, true},      // 60 ms
                                         {1000, 3879, false},     // one frame short
                                         {93120, 96000, true},    // ends at the session's end
                                         {93121, 96001, false},   // one frame past it
                                         {5000, 4000, false}}) {  // reversed
    auto range = insert_range::checked_range(*open, Frames{c.start}, Frames{c.end});
    EXPECT_EQ(range.has_value(), c.accepted) << c.start << ".." << c.end;
  }
  // Without a rate a word is six frames.
  open->rate.reset();
  EXPECT_TRUE(insert_range::checked_range(*open, Frames{0}, Frames{6}).has_value());
  EXPECT_FALSE(insert_range::checked_range(*open, Frames{0}, Frames{5}).has_value());
}

}  // namespace
}  // namespace dravenil::session::transcript
