#include "dravenil-core/frame_grid.h"
#include "dravenil-core/silence_window.h"
#include "dravenil-core/word_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dravenil::core {
namespace {

TEST(FrameGrid, FrameLengthIsTenMillisecondsAndNeverZero) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t length;
  };
  for (Case c : {Case{48000, 480}, Case{44100, 441}, Case{16000, 160}, Case{8000, 80}, Case{150, 2}, Case{149, 1},
                 Case{50, 1}, Case{0, 1}}) {
    EXPECT_EQ(FrameGrid::make(SampleRate{c.rate}, 1000).frame_length, c.length) << c.rate;
  }
}

TEST(FrameGrid, SpanConversionsAreCappedAtTheTrackLength) {
  const FrameGrid grid{480, 1000};  // frames 0, 1 whole; frame 2 is 40 samples
  EXPECT_EQ(grid.span({1, 2}), (SampleSpan{480, 960}));
  EXPECT_EQ(grid.span({1, 5}), (SampleSpan{480, 1000}));
  EXPECT_EQ(grid.span({0, ~std::uint64_t{0}}), (SampleSpan{0, 1000}));

  struct Case {
    SampleSpan samples;
    FrameRange frames;
    SampleSpan read;
  };
  for (Case c : {
           Case{{0, 480}, {0, 1}, {0, 480}},
           Case{{100, 500}, {0, 2}, {0, 960}},
           Case{{479, 481}, {0, 2}, {0, 960}},
           Case{{970, 5000}, {2, 3}, {960, 1000}},
           Case{{500, 500}, {0, 0}, {0, 0}},
           Case{{1000, 2000}, {0, 0}, {0, 0}},
           Case{{600, 300}, {0, 0}, {0, 0}},
       }) {
    EXPECT_EQ(grid.frames_of(c.samples), c.frames) << c.samples.start << "," << c.samples.end;
    EXPECT_EQ(grid.read_span(c.samples), c.read) << c.samples.start << "," << c.samples.end;
  }
}

TEST(FrameRms, MeasuresOnlyWholeFramesInsideTheSamples) {
  const FrameGrid grid{480, 48000};
  // 1400 samples from sample 100: frame 0 is partial and skipped, frames 1
  // and 2 are whole, frame 3 would end past the samples.
  std::vector<float> samples(1400, 0.0F);
  for (std::size_t i = 380; i < 860; ++i) samples[i] = 0.5F;  // frame 1
  for (std::size_t i = 860; i < 1060; ++i) samples[i] = -0.25F;
  FrameRms rms = frame_rms(grid, 100, samples);
  EXPECT_EQ(rms.first, 1U);
  ASSERT_EQ(rms.values.size(), 2U);
  EXPECT_FLOAT_EQ(rms.values[0], 0.5F);
  EXPECT_FLOAT_EQ(rms.values[1], std::sqrt(0.25F * 0.25F * 200.0F / 480.0F));
}

TEST(FrameRms, ShortLastFrameOfTheTrackIsMeasured) {
  const FrameGrid grid{480, 1000};
  std::vector<float> samples(1000, 0.0F);
  for (std::size_t i = 960; i < 1000; ++i) samples[i] = 1.0F;
  FrameRms rms = frame_rms(grid, 0, samples);
  ASSERT_EQ(rms.values.size(), 3U);
  EXPECT_FLOAT_EQ(rms.values[2], 1.0F);  // 40 samples of 1.0, divided by 40
}

TEST(FrameRms, AtAndLoudestReadZeroOutsideTheRun) {
  FrameRms rms{{0.1F, 0.4F, NAN, 0.2F}, 10};
  EXPECT_EQ(rms.at(9), 0.0F);
  EXPECT_EQ(rms.at(14), 0.0F);
  EXPECT_FLOAT_EQ(rms.at(11), 0.4F);
  EXPECT_FLOAT_EQ(rms.loudest({0, 100}), 0.4F);
  EXPECT_FLOAT_EQ(rms.loudest({12, 14}), 0.2F);  // not-a-number passed over
  EXPECT_EQ(rms.loudest({11, 11}), 0.0F);
  EXPECT_EQ(rms.loudest({20, 30}), 0.0F);
}

TEST(SilenceWindow, ShortSourceAddsZerosToTheMix) {
  const FrameGrid grid{10, 1000};
  std::vector<float> a(40, 0.5F);
  std::vector<float> b(25, 0.5F);  // stops halfway through frame 2
  std::vector<std::span<const float>> sources{a, b};
  SilenceWindow w = SilenceWindow::make(grid, 0, 40, sources);
  ASSERT_EQ(w.tracks.size(), 2U);
  EXPECT_EQ(w.mix.values.size(), 4U);
  EXPECT_FLOAT_EQ(w.mix.at(0), 1.0F);
  EXPECT_FLOAT_EQ(w.mix.at(2), std::sqrt((5 * 1.0F + 5 * 0.25F) / 10.0F));
  EXPECT_FLOAT_EQ(w.mix.at(3), 0.5F);
  EXPECT_FLOAT_EQ(w.tracks[1].at(3), 0.0F);
}

TEST(References, TracksWithoutALevelTakeTheDefault) {
  const std::vector<float> measured{0.3F, 0.4F, 0.5F};
  const std::vector<TrackLevel> one{{0.2F, false}};
  EXPECT_EQ(References::make(measured, one, 0.9F), (References{{0.2F, 0.9F, 0.9F}, 0.9F}));

  const std::vector<TrackLevel> mixed{{0.2F, true}, {std::nullopt, false}, {0.7F, false}};
  EXPECT_EQ(References::make(measured, mixed, 0.9F), (References{{0.3F, 0.9F, 0.7F}, 0.9F}));
}

TEST(SilenceRule, EveryTrackAndTheMixMustBeQuiet) {
  SilenceWindow w;
  w.mix = FrameRms{{0.004F, 0.004F, 0.0009F, 0.02F}, 0};
  w.tracks = {FrameRms{{0.004F, 0.0F, 0.0F, 0.0F}, 0}, FrameRms{{0.0F, 0.004F, 0.0F, 0.0F}, 0}};
  // Mix reference 0.1 gives 0.005; track 0 speaks at 0.1 (0.005), track 1
  // at 0.04 (threshold 0.002).
  References refs{{0.1F, 0.04F}, 0.1F};
  EXPECT_TRUE(is_silent_frame(w, refs, 0));
  EXPECT_FALSE(is_silent_frame(w, refs, 1));  // track 1 above its own threshold
  EXPECT_TRUE(is_silent_frame(w, refs, 2));
  EXPECT_FALSE(is_silent_frame(w, refs, 3));  // mix too loud
  // A reference of 0 still leaves the -60 dBFS floor.
  EXPECT_TRUE(is_silent_frame(w, References{{0.0F, 0.0F}, 0.0F}, 2));
  EXPECT_FALSE(is_silent_frame(w, References{{0.0F, 0.0F}, 0.0F}, 0));
}

TEST(SpeechLevel, LoudestFrameOverTheSpans) {
  const FrameGrid grid{10, 100};
  FrameRms levels{{0.1F, 0.3F, 0.2F, 0.9F, 0.1F}, 0};
  const std::vector<SampleSpan> none;
  EXPECT_EQ(speech_level(grid, levels, none), std::nullopt);
  const std::vector<SampleSpan> spans{{0, 15}, {25, 30}};
  EXPECT_EQ(speech_level(grid, levels, spans), 0.3F);
  const std::vector<SampleSpan> past{{100, 200}, {150, 160}};
  EXPECT_EQ(speech_level(grid, levels, past), 0.0F);
}

// A word over frames [0, 20) of 10-sample frames: `quiet_lead` frames at
// 0.01 before the speech, `quiet_tail` after it, speech at 1.0 between.
FrameRms word_levels(std::uint64_t quiet_lead, std::uint64_t quiet_tail) {
  std::vector<float> values(20, 1.0F);
  for (std::uint64_t i = 0; i < quiet_lead; ++i) values[i] = 0.01F;
  for (std::uint64_t i = 0; i < quiet_tail; ++i) values[19 - i] = 0.01F;
  return {values, 0};
}

TEST(TrimWord, CutsQuietLeadAndTailOfSixFramesOrMore) {
  const FrameGrid grid{10, 1000};
  struct Case {
    std::uint64_t lead, tail;
    TrimOutcome::Kind kind;
    WordEdges after;
  };
  using K = TrimOutcome::Kind;
  for (Case c : {
           Case{5, 7, K::trimmed, {3, 130, false}},
           Case{6, 6, K::trimmed, {60, 140, false}},
           Case{5, 5, K::unchanged, {3, 197, false}},
           Case{0, 0, K::unchanged, {3, 197, false}},
       }) {
    WordEdges word{3, 197, false};
    TrimOutcome out = trim_word(grid, word_levels(c.lead, c.tail), word);
    EXPECT_EQ(out.kind, c.kind) << c.lead << "/" << c.tail;
    EXPECT_EQ(word, c.after) << c.lead << "/" << c.tail;
  }
}

TEST(TrimWord, UntrimmableWordsAreMarkedAndKeepTheirTimes) {
  const FrameGrid grid{10, 1000};
  FrameRms quiet{std::vector<float>(20, 0.0009F), 0};  // all below -60 dBFS
  WordEdges word{3, 197, false};
  EXPECT_EQ(trim_word(grid, quiet, word).kind, TrimOutcome::Kind::untrimmed);
  EXPECT_EQ(word, (WordEdges{3, 197, true}));

  WordEdges empty{50, 50, false};
  EXPECT_EQ(trim_word(grid, quiet, empty).kind, TrimOutcome::Kind::untrimmed);
  EXPECT_EQ(empty, (WordEdges{50, 50, true}));

  WordEdges past_end{1000, 1200, false};
  EXPECT_EQ(trim_word(grid, quiet, past_end).kind, TrimOutcome::Kind::untrimmed);
}

TEST(TrimWord, AsksForTheFramesItDoesNotHold) {
  const FrameGrid grid{10, 1000};
  FrameRms held{std::vector<float>(10, 1.0F), 5};  // frames [5, 15)
  struct Case {
    WordEdges word;
    SampleSpan needed;
  };
  for (Case c : {
           Case{{0, 100, false}, {0, 50}},       // before the run
           Case{{60, 200, false}, {150, 200}},   // after the run
           Case{{0, 200, false}, {0, 200}},      // both sides
           Case{{170, 205, false}, {170, 210}},  // wholly after, capped per frame
       }) {
    WordEdges word = c.word;
    TrimOutcome out = trim_word(grid, held, word);
    EXPECT_EQ(out.kind, TrimOutcome::Kind::needs_levels);
    EXPECT_EQ(out.needed, c.needed) << c.word.start << "," << c.word.end;
    EXPECT_EQ(word, c.word);
  }
}

}  // namespace
}  // namespace dravenil::core
