#include "dravenil-core/transcript/pauses/pause_derivation.h"

#include <gtest/gtest.h>

#include <vector>

#include "dravenil-testing/ids.h"
#include "frame_values.h"
#include "level_fixture.h"

namespace dravenil::core {

using namespace transcript::deletion;
using namespace transcript::pauses;
namespace {

using test::id_ending;
using testing::frame_span;
using testing::TrackReader;

FrameSpan w(std::uint64_t start, std::uint64_t end) { return FrameSpan{Frames{start}, Frames{end}}; }

TEST(PauseCandidates, GapsBetweenTheWordsOfAllTracks) {
  struct Case {
    const char* name;
    std::vector<std::vector<FrameSpan>> words;
    std::vector<PauseCandidate> expected;
  };
  const std::vector<Case> cases{
      {"no words, no gaps", {{}, {}}, {}},
      {"before, between and after",
       {{w(100, 200), w(300, 400)}},
       {{{frame_span(100, 200)}, Frames{0}, Frames{100}},
        {{frame_span(100, 200), frame_span(300, 400)}, Frames{200}, Frames{300}},
        {{frame_span(300, 400)}, Frames{400}, Frames{1000}}}},
      {"exactly the minimum is a gap, one frame less is not",
       {{w(0, 100), w(200, 300), w(399, 1000)}},
       {{{frame_span(0, 100), frame_span(200, 300)}, Frames{100}, Frames{200}}}},
      {"touching words leave no gap", {{w(0, 1000)}, {w(0, 500), w(500, 1000)}}, {}},
      {"overlapping tracks: the gap starts at the later end",
       {{w(0, 300)}, {w(100, 350), w(600, 1000)}},
       {{{frame_span(100, 350), frame_span(600, 1000)}, Frames{350}, Frames{600}}}},
  };
  for (const Case& c : cases) {
    std::vector<std::span<const FrameSpan>> lists(c.words.begin(), c.words.end());
    EXPECT_EQ(pause_candidates(lists, Frames{100}, Frames{1000}), c.expected) << c.name;
  }
}

// At 100 Hz a grid frame is one sample, so each sample below is one frame's
// level.
constexpr std::uint32_t rate = 100;

struct Gap {
  std::vector<float> samples;
  std::vector<FrameSpan> words;
};

// Words [0, 10) and [10 + n, 20 + n) at `edge` around a gap holding `gap`.
Gap around(std::vector<float> gap, float edge = 0.5F) {
  Gap g;
  g.samples.assign(10, edge);
  g.samples.insert(g.samples.end(), gap.begin(), gap.end());
  g.samples.insert(g.samples.end(), 10, edge);
  g.words = {w(0, 10), w(10 + gap.size(), 20 + gap.size())};
  return g;
}

// `bursts` runs of five loud frames, each followed by one quiet frame, then
// quiet to `length` frames.
std::vector<float> bursts(std::size_t count, std::size_t length) {
  std::vector<float> out;
  for (std::size_t i = 0; i < count; ++i) {
    out.insert(out.end(), 5, 0.3F);
    out.push_back(0.0F);
  }
  out.resize(length, 0.0F);
  return out;
}

std::vector<float> with_loud(std::vector<float> gap, std::size_t from, std::size_t count, float level) {
  for (std::size_t i = from; i < from + count && i < gap.size(); ++i) gap[i] = level;
  return gap;
}

Result<PauseSet> derive(const Gap& g, std::optional<float> level = std::nullopt) {
  const std::vector<std::vector<float>> tracks{g.samples};
  TrackReader reader(tracks);
  const std::vector<PauseTrack> pause_tracks{PauseTrack{level, g.words, id_ending<TrackId>(1), true}};
  return derive_pauses(pause_tracks, Frames{50}, FrameGrid::make(SampleRate{rate}, g.samples.size()), reader);
}

TEST(DerivePauses, QuietGapsArePausesAndLoudOnesSounds) {
  struct Case {
    const char* name;
    Gap gap;
    bool sound;
  };
  const std::vector<Case> cases{
      {"silence", around(std::vector<float>(100, 0.0F)), false},
      {"below 5 % of the edge speech", around(std::vector<float>(100, 0.024F)), false},
      {"six frames in a row", around(with_loud(std::vector<float>(100, 0.0F), 40, 6, 0.03F)), true},
      {"five frames in a row", around(with_loud(std::vector<float>(100, 0.0F), 40, 5, 0.03F)), false},
      {"budget 500: the sixth loud frame in all", around(bursts(2, 100)), true},
      {"budget 500: five loud frames pass", around(bursts(1, 100)), false},
      {"budget 2000: twenty loud frames pass", around(bursts(4, 400)), false},
      {"budget 2000: the twenty-first does not", around(with_loud(bursts(4, 400), 30, 1, 0.3F)), true},
      {"silent edges: judged against -60 dBFS",
       around(with_loud(std::vector<float>(100, 0.0009F), 40, 6, 0.0011F), 0.0F), true},
      {"silent edges, quiet gap", around(std::vector<float>(100, 0.0009F), 0.0F), false},
  };
  for (const Case& c : cases) {
    const auto set = derive(c.gap);
    ASSERT_TRUE(set.has_value()) << c.name;
    const std::vector<FrameSpan> gap{frame_span(10, 10 + c.gap.samples.size() - 20)};
    EXPECT_EQ(set->sounds, c.sound ? gap : std::vector<FrameSpan>{}) << c.name;
    EXPECT_EQ(set->pauses, c.sound ? std::vector<FrameSpan>{} : gap) << c.name;
    EXPECT_TRUE(set->unready.empty());
  }
}

TEST(DerivePauses, AnUnreadyTrackDerivesNothing) {
  const std::vector<FrameSpan> words{w(0, 10), w(200, 210)};
  const std::vector<std::vector<float>> tracks{std::vector<float>(300, 0.0F), {}};
  TrackReader reader(tracks);
  const std::vector<PauseTrack> pause_tracks{PauseTrack{std::nullopt, words, id_ending<TrackId>(1), true},
                                             PauseTrack{std::nullopt, {}, id_ending<TrackId>(2), false}};
  const auto set = derive_pauses(pause_tracks, Frames{50}, FrameGrid::make(SampleRate{rate}, 300), reader);
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(*set, (PauseSet{{}, {}, {id_ending<TrackId>(2)}}));
  EXPECT_EQ(reader.reads, 0u);
}

struct FailingReader final : SampleReader {
  Result<std::vector<std::vector<float>>> read(std::uint64_t, std::uint64_t) override {
    return std::unexpected(EngineError(EngineError::Cancelled{}));
  }
};

TEST(DerivePauses, AReadErrorEndsTheDerivation) {
  const std::vector<FrameSpan> words{w(0, 10), w(200, 210)};
  FailingReader reader;
  const std::vector<PauseTrack> pause_tracks{PauseTrack{std::nullopt, words, id_ending<TrackId>(1), true}};
  const auto set = derive_pauses(pause_tracks, Frames{50}, FrameGrid::make(SampleRate{rate}, 300), reader);
  ASSERT_FALSE(set.has_value());
  EXPECT_TRUE(set.error().is<EngineError::Cancelled>());
}

}  // namespace
}  // namespace dravenil::core
