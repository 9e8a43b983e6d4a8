#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "transcript/deletion/voiced.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravenil::core {

using namespace transcript::deletion;
namespace {

// Four samples per frame, so a frame of constant samples has exactly that
// level; 250 frames make two whole blocks and a half one.
constexpr std::uint64_t frame_samples = 4;
const FrameGrid grid{frame_samples, 1000};

// Samples holding `level` for `frames` frames, run after run.
std::vector<float> levels(std::initializer_list<std::pair<std::uint64_t, float>> runs) {
  std::vector<float> out;
  for (auto [frames, level] : runs) out.insert(out.end(), frames * frame_samples, level);
  return out;
}

// The project's audio, read as the session reads its track caches.
struct Audio final : SampleReader {
  std::vector<std::vector<float>> tracks;
  std::vector<SampleSpan> reads;
  std::optional<std::size_t> fail_on_read;

  explicit Audio(std::vector<std::vector<float>> samples) : tracks(std::move(samples)) {}
  Audio() = default;

  Result<std::vector<std::vector<float>>> read(std::uint64_t start, std::uint64_t length) override {
    if (fail_on_read && reads.size() == *fail_on_read) return std::unexpected(EngineError::TrackNotReady{});
    reads.push_back({start, start + length});
    std::vector<std::vector<float>> out;
    for (const auto& track : tracks) {
      const std::uint64_t from = std::min<std::uint64_t>(start, track.size());
      const std::uint64_t to = std::min<std::uint64_t>(start + length, track.size());
      out.emplace_back(track.begin() + from, track.begin() + to);
    }
    return out;
  }
};

// Two tracks over the whole project: a steady 0.5 and a steady 0.25.
Audio steady() { return Audio({levels({{250, 0.5F}}), levels({{250, 0.25F}})}); }

FrameCache cache_for(const Audio& audio) {
  return FrameCache(grid, std::vector<std::optional<float>>(audio.tracks.size()));
}

std::vector<float> row_of(const FrameCache& cache, std::uint64_t frame) {
  auto row = cache.row(frame);
  EXPECT_TRUE(row && *row) << "frame " << frame;
  if (!row || !*row) return {};
  return {(*row)->begin(), (*row)->end()};
}

TEST(FrameCache, AnEmptyCacheAsksForTheFirstBlockOfASpan) {
  Audio audio = steady();
  const FrameCache cache = cache_for(audio);
  EXPECT_EQ(cache.require(450, 900), (MissingFrames{400, 800}));
  EXPECT_EQ(cache.require(850, 5000), (MissingFrames{800, 1000}));  // clamped to the audio
  EXPECT_EQ(cache.require(1000, 2000), std::nullopt);
  EXPECT_EQ(cache.require(500, 500), std::nullopt);
  EXPECT_EQ(cache.uncached_stretches({3, 120}), (std::vector<SampleSpan>{{12, 480}}));
  EXPECT_EQ(cache.uncached_spans({13, 470}), (std::vector<SampleSpan>{{12, 472}}));
  EXPECT_EQ(cache.row(5).error(), (MissingFrames{0, 400}));
}

TEST(FrameCache, RowsHoldTheMixThenEachTrack) {
  Audio audio({levels({{250, 0.5F}}), levels({{25, 0.25F}})});  // track 2 ends early
  FrameCache cache = cache_for(audio);
  ASSERT_TRUE(cache.read_uncached({0, 250}, audio));
  EXPECT_EQ(cache.cached_frames(), 250u);
  EXPECT_EQ(row_of(cache, 0), (std::vector<float>{0.75F, 0.5F, 0.25F}));
  // Where track 2 has no audio it reads 0.0 and adds nothing to the mix.
  EXPECT_EQ(row_of(cache, 30), (std::vector<float>{0.5F, 0.5F, 0.0F}));
  // One read per maximal uncached stretch, never across a read again.
  EXPECT_EQ(audio.reads, (std::vector<SampleSpan>{{0, 1000}}));
  ASSERT_TRUE(cache.read_uncached({0, 250}, audio));
  EXPECT_EQ(audio.reads.size(), 1u);
}

TEST(FrameCache, AFramePastTheEndHasNoRowAndIsSilent) {
  const FrameCache cache(FrameGrid{frame_samples, 998}, {std::nullopt});  // frame 249 is 2 samples long
  FrameCache filled = cache;
  filled.insert(0, 2000, std::vector<std::vector<float>>{levels({{250, 0.5F}})});
  EXPECT_EQ(filled.cached_frames(), 250u);
  auto past = filled.row(250);
  ASSERT_TRUE(past);
  EXPECT_FALSE(*past);
  const References loud{{1.0F}, 1.0F};
  EXPECT_EQ(filled.is_silent(250, loud), true);
  EXPECT_EQ(filled.is_silent(249, loud), false);
  auto loudest = filled.loudest({240, 400});
  ASSERT_TRUE(loudest);
  EXPECT_EQ(*loudest, (LoudestLevels{0.5F, {0.5F}}));
  EXPECT_EQ(filled.require(998, 5000), std::nullopt);
  EXPECT_TRUE(filled.uncached_stretches({240, 400}).empty());
}

TEST(FrameCache, APartialFrameIsNotStoredAndIsAskedForFromItsStart) {
  Audio audio = steady();
  FrameCache cache = cache_for(audio);
  auto from = [&](std::uint64_t start, std::uint64_t length) {
    std::vector<std::vector<float>> out;
    for (const auto& t : audio.tracks) out.emplace_back(t.begin() + start, t.begin() + start + length);
    return out;
  };
  cache.insert(2, 20, from(2, 20));  // frames 1 to 4 whole, frame 0 and 5 partial
  EXPECT_EQ(cache.cached_frames(), 4u);
  EXPECT_FALSE(cache.has_row(0));
  EXPECT_FALSE(cache.has_row(5));
  EXPECT_EQ(cache.require(0, 22), (MissingFrames{0, 400}));
  EXPECT_EQ(cache.uncached_stretches({0, 100}), (std::vector<SampleSpan>{{0, 4}, {20, 400}}));
  ASSERT_TRUE(cache.read_uncached({0, 100}, audio));
  EXPECT_EQ(audio.reads, (std::vector<SampleSpan>{{0, 4}, {20, 400}}));
  EXPECT_EQ(cache.require(0, 400), std::nullopt);
}

TEST(FrameCache, StoredRowsNeverChange) {
  FrameCache cache(grid, {std::nullopt});
  cache.insert(0, 400, std::vector<std::vector<float>>{levels({{100, 0.5F}})});
  cache.insert(0, 400, std::vector<std::vector<float>>{levels({{100, 0.125F}})});
  EXPECT_EQ(cache.cached_frames(), 100u);
  EXPECT_EQ(row_of(cache, 50), (std::vector<float>{0.5F, 0.5F}));
}

TEST(FrameCache, AReportCoversOnlyTheUncachedPartOfTheFirstIncompleteBlock) {
  Audio audio = steady();
  FrameCache cache = cache_for(audio);
  ASSERT_TRUE(cache.read_uncached({0, 230}, audio));
  ASSERT_TRUE(cache.read_uncached({231, 250}, audio));
  EXPECT_EQ(cache.require(0, 1000), (MissingFrames{920, 924}));
  // A gap at both ends of a block: the report spans from the first gap to
  // the last, rows between included.
  FrameCache gaps = cache_for(audio);
  ASSERT_TRUE(gaps.read_uncached({103, 190}, audio));
  EXPECT_EQ(gaps.require(400, 800), (MissingFrames{400, 800}));
  EXPECT_EQ(gaps.require(600, 800), (MissingFrames{400, 800}));  // may start before the span
  EXPECT_EQ(gaps.require(420, 700), std::nullopt);
}

// One track whose frame k holds the level k / 1024 (exact in a float).
Audio ramp(std::uint64_t frames) {
  std::vector<float> samples;
  for (std::uint64_t k = 0; k < frames; ++k)
    samples.insert(samples.end(), frame_samples, static_cast<float>(k) / 1024.0F);
  return Audio({std::move(samples)});
}

std::vector<float> column_of(const FrameRows& rows, std::size_t column) {
  std::vector<float> out;
  for (const std::span<const float> row : rows) out.push_back(row[column]);
  return out;
}

std::vector<float> ramp_levels(std::uint64_t first, std::uint64_t end) {
  std::vector<float> out;
  for (std::uint64_t k = first; k < end; ++k) out.push_back(static_cast<float>(k) / 1024.0F);
  return out;
}

TEST(FrameCache, PiecesOfABlockFillItWhereverTheyFall) {
  struct Case {
    std::vector<FrameRange> filled;  // of block 0
    std::optional<MissingFrames> report;
    std::vector<SampleSpan> stretches;
  };
  const Case cases[] = {
      {{{0, 40}, {60, 100}}, MissingFrames{160, 240}, {{160, 240}}},
      // Around the 64th frame, where a block's bitmap changes word.
      {{{0, 64}, {65, 100}}, MissingFrames{256, 260}, {{256, 260}}},
      {{{0, 63}, {64, 100}}, MissingFrames{252, 256}, {{252, 256}}},
      {{{64, 100}}, MissingFrames{0, 256}, {{0, 256}}},
      {{{1, 99}}, MissingFrames{0, 400}, {{0, 4}, {396, 400}}},
      {{{0, 100}}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    Audio audio = ramp(250);
    FrameCache cache = cache_for(audio);
    std::uint64_t stored = 0;
    for (const FrameRange& piece : c.filled) {
      ASSERT_TRUE(cache.read_uncached(piece, audio));
      stored += piece.end - piece.start;
    }
    const std::string label = "first piece from " + std::to_string(c.filled.front().start);
    EXPECT_EQ(cache.cached_frames(), stored) << label;
    EXPECT_EQ(cache.require(0, 400), c.report) << label;
    EXPECT_EQ(cache.uncached_stretches({0, 100}), c.stretches) << label;
    for (const FrameRange& piece : c.filled) {
      auto rows = cache.rows(piece);
      ASSERT_TRUE(rows) << label;
      EXPECT_EQ(column_of(*rows, 1), ramp_levels(piece.start, piece.end)) << label;
    }
  }
}

TEST(FrameCache, RowsRunAcrossBlockBoundariesAndStopAtTheEndOfTheAudio) {
  Audio audio = ramp(250);
  FrameCache cache = cache_for(audio);
  ASSERT_TRUE(cache.read_uncached({95, 105}, audio));
  ASSERT_TRUE(cache.read_uncached({199, 250}, audio));
  EXPECT_FALSE(cache.has_row(94));
  EXPECT_TRUE(cache.has_row(99));
  EXPECT_TRUE(cache.has_row(100));
  EXPECT_FALSE(cache.has_row(105));
  auto across = cache.rows({95, 105});
  ASSERT_TRUE(across);
  EXPECT_EQ(across->size(), 10u);
  EXPECT_EQ(column_of(*across, 0), ramp_levels(95, 105));
  auto last = cache.rows({199, 400});  // past the audio: rows up to its end only
  ASSERT_TRUE(last);
  EXPECT_EQ(column_of(*last, 1), ramp_levels(199, 250));
  EXPECT_TRUE(cache.rows({300, 400}) && cache.rows({300, 400})->empty());
  // A range with an uncached frame reports as require does.
  EXPECT_EQ(cache.rows({94, 105}).error(), (MissingFrames{0, 380}));
  EXPECT_EQ(cache.rows({100, 106}).error(), (MissingFrames{420, 796}));
}

TEST(FrameCache, ASparseCacheFindsBlocksFarApart) {
  // One sample per frame: 1,000 blocks, a read near the start, one in the
  // middle and the last block, nothing between.
  constexpr std::uint64_t frames = 100'000;
  std::vector<float> samples(frames);
  for (std::uint64_t k = 0; k < frames; ++k) samples[k] = static_cast<float>(k % 1000) / 1024.0F;
  Audio audio({std::move(samples)});
  FrameCache cache(FrameGrid{1, frames}, {std::nullopt});
  const FrameRange reads[] = {{150, 250}, {51'190, 51'210}, {99'900, 100'000}};
  for (const FrameRange& read : reads) ASSERT_TRUE(cache.read_uncached(read, audio));
  EXPECT_EQ(cache.cached_frames(), 220u);
  for (const FrameRange& read : reads) {
    EXPECT_FALSE(cache.has_row(read.start - 1)) << read.start;
    EXPECT_TRUE(cache.has_row(read.start)) << read.start;
    EXPECT_TRUE(cache.has_row(read.end - 1)) << read.start;
    auto rows = cache.rows(read);
    ASSERT_TRUE(rows) << read.start;
    EXPECT_EQ((*rows->begin())[0], static_cast<float>(read.start % 1000) / 1024.0F);
  }
  EXPECT_FALSE(cache.has_row(25'600));
  EXPECT_EQ(cache.require(40'000, 60'000), (MissingFrames{40'000, 40'100}));
  EXPECT_EQ(cache.require(51'200, 60'000), (MissingFrames{51'210, 51'300}));
  EXPECT_EQ(cache.uncached_stretches({51'000, 51'400}), (std::vector<SampleSpan>{{51'000, 51'190}, {51'210, 51'400}}));
  EXPECT_EQ(cache.uncached_stretches({99'000, 100'500}), (std::vector<SampleSpan>{{99'000, 99'900}}));
}

TEST(FrameCache, ReferencesFollowFlagsThenKnownLevelsThenTheMix) {
  Audio audio({levels({{250, 0.5F}}), levels({{250, 0.25F}}), levels({{250, 0.125F}})});
  FrameCache cache(grid, {std::nullopt, 0.2F, std::nullopt});
  ASSERT_TRUE(cache.read_uncached({0, 100}, audio));
  const bool measured[] = {true};
  auto references = cache.references({0, 100}, measured);
  ASSERT_TRUE(references);
  EXPECT_EQ(*references, (References{{0.5F, 0.2F, 0.875F}, 0.875F}));
  EXPECT_EQ(cache.references({0, 101}, measured).error(), (MissingFrames{400, 800}));
}

TEST(FrameCache, SilenceIsStrictlyBelowEveryThreshold) {
  ASSERT_EQ(silence_threshold(10.0F), 0.5F);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Audio audio({levels({{1, 0.001F}, {1, 0.0009F}, {1, nan}, {1, 0.5F}, {1, 0.4F}}), levels({{5, 0.0F}})});
  FrameCache cache(FrameGrid{frame_samples, 20}, {std::nullopt, std::nullopt});
  ASSERT_TRUE(cache.read_uncached({0, 5}, audio));
  const References floor{{0.0F, 0.0F}, 0.0F};
  EXPECT_EQ(cache.is_silent(0, floor), false);  // exactly at the -60 dBFS floor
  EXPECT_EQ(cache.is_silent(1, floor), true);
  EXPECT_EQ(cache.is_silent(2, floor), false);  // not a number
  const References loud{{10.0F, 10.0F}, 10.0F};
  EXPECT_EQ(cache.is_silent(3, loud), false);  // exactly 0.05 × reference
  EXPECT_EQ(cache.is_silent(4, loud), true);
  // A track without a reference level is not judged.
  EXPECT_EQ(cache.is_silent(4, References{{}, 10.0F}), true);
  EXPECT_EQ(cache.is_silent(4, References{{1.0F}, 10.0F}), false);
}

TEST(FrameFill, BlockPiecesAndSpansCutAtEveryHundredFrames) {
  EXPECT_EQ(block_pieces({50, 260}), (std::vector<FrameRange>{{50, 100}, {100, 200}, {200, 260}}));
  EXPECT_TRUE(block_pieces({7, 7}).empty());
  const SampleSpan spans[] = {{390, 420}, {990, 5000}, {1000, 1200}, {30, 30}};
  EXPECT_EQ(block_spans(grid, spans), (std::vector<SampleSpan>{{388, 400}, {400, 420}, {988, 1000}}));
}

TEST(FrameFill, ReadsAreSortedMergedAndCutIntoBlockPieces) {
  const FrameGrid fine{480, 2'000'000};
  struct Case {
    const char* name;
    std::vector<SampleSpan> spans;
    std::vector<SampleSpan> reads;
  };
  const std::vector<Case> cases{
      {"overlapping frames merge", {{900, 1500}, {0, 1000}}, {{0, 1920}}},
      {"touching frames merge", {{0, 480}, {480, 960}}, {{0, 960}}},
      {"apart stay apart, in order", {{4800, 5000}, {0, 100}}, {{0, 480}, {4800, 5280}}},
      {"from or past the end, or empty, read nothing", {{2'000'000, 2'000'100}, {3'000'000, 4'000'000}, {70, 70}}, {}},
      {"an end past the audio is capped", {{1'999'000, 2'500'000}}, {{1'998'720, 2'000'000}}},
      {"250 frames read as 100, 100 and 50",
       {{0, 250 * 480}},
       {{0, 100 * 480}, {100 * 480, 200 * 480}, {200 * 480, 250 * 480}}},
  };
  for (const Case& c : cases) EXPECT_EQ(in_blocks(fine, c.spans), c.reads) << c.name;
}

TEST(FrameFill, APlannerRunsUntilItHasEveryFrameItAsksFor) {
  Audio audio = steady();
  FrameCache cache = cache_for(audio);
  int rounds = 0;
  auto plan = [&rounds](const FrameCache& c) {
    ++rounds;
    return c.loudest({0, 250});
  };
  auto loudest = fill(cache, plan, audio);
  ASSERT_TRUE(loudest);
  EXPECT_EQ(*loudest, (LoudestLevels{0.75F, {0.5F, 0.25F}}));
  EXPECT_EQ(rounds, 4);
  EXPECT_EQ(audio.reads, (std::vector<SampleSpan>{{0, 400}, {400, 800}, {800, 1000}}));
  // Another run over the same audio reads nothing.
  ASSERT_TRUE(fill(cache, plan, audio));
  EXPECT_EQ(audio.reads.size(), 3u);
}

TEST(FrameFill, AReadErrorEndsTheRunAndKeepsWhatWasRead) {
  Audio audio = steady();
  audio.fail_on_read = 1;
  FrameCache cache = cache_for(audio);
  auto result = fill(
      cache,
      [](const FrameCache& c) {
        return c.loudest({0, 250});
      },
      audio);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), EngineError(EngineError::TrackNotReady{}));
  EXPECT_EQ(cache.cached_frames(), 100u);

  FrameCache ahead = cache_for(audio);
  audio.reads.clear();
  audio.fail_on_read = 2;
  const SampleSpan spans[] = {{0, 1000}};
  EXPECT_FALSE(prefetch(ahead, spans, audio));
  EXPECT_EQ(ahead.cached_frames(), 200u);
}

TEST(FrameFill, APlannerThatAsksForWhatIsCachedIsStopped) {
  Audio audio = steady();
  FrameCache cache = cache_for(audio);
  auto result = fill(
      cache,
      [](const FrameCache&) -> FrameLevels<int> {
        return std::unexpected(MissingFrames{0, 40});
      },
      audio);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), EngineError(EngineError::InvalidRange{}));
  EXPECT_EQ(audio.reads.size(), 1u);
}

TEST(FrameFill, PrefetchReadsOnlyIncompleteBlockPieces) {
  Audio audio = steady();
  FrameCache cache = cache_for(audio);
  ASSERT_TRUE(cache.read_uncached({100, 200}, audio));
  audio.reads.clear();
  const SampleSpan spans[] = {{200, 900}, {420, 780}};
  ASSERT_TRUE(prefetch(cache, spans, audio));
  EXPECT_EQ(audio.reads, (std::vector<SampleSpan>{{200, 400}, {800, 900}}));
}

// One track whose frames are loud (1.0) or silent (0.0) as `pattern` says.
struct Pattern {
  Audio audio;
  FrameCache cache;
  explicit Pattern(const std::string& pattern)
      : cache(FrameGrid{frame_samples, pattern.size() * frame_samples}, {std::nullopt}) {
    std::vector<float> samples;
    for (char c : pattern) samples.insert(samples.end(), frame_samples, c == '#' ? 1.0F : 0.0F);
    audio.tracks.push_back(std::move(samples));
    EXPECT_TRUE(cache.read_uncached({0, pattern.size()}, audio));
  }
};

const Silence speech{References{{1.0F}, 1.0F}, {}};

TEST(VoicedSegments, OnlySilencesOfSixFramesOrMoreSplitTheVoice) {
  struct Case {
    std::string pattern;
    std::vector<Segment> segments;
  };
  const Case cases[] = {
      {"##.....##", {{0, 36, true, true}}},
      {"##......##", {{0, 8, true, false}, {32, 40, false, true}}},
      {"..........", {}},
  };
  for (const auto& c : cases) {
    Pattern p(c.pattern);
    auto segments = voiced_segments(p.cache, speech, 0, c.pattern.size() * frame_samples, false, false);
    ASSERT_TRUE(segments) << c.pattern;
    EXPECT_EQ(*segments, c.segments) << c.pattern;
  }
}

TEST(VoicedSegments, TrimmingDropsPartialFramesAndSilentEdges) {
  Pattern p("...####..");
  auto trimmed = voiced_segments(p.cache, speech, 0, 36, true, true);
  ASSERT_TRUE(trimmed);
  EXPECT_EQ(*trimmed, (std::vector<Segment>{{12, 28, false, false}}));
  auto untrimmed = voiced_segments(p.cache, speech, 0, 36, false, false);
  ASSERT_TRUE(untrimmed);
  EXPECT_EQ(*untrimmed, (std::vector<Segment>{{0, 36, true, true}}));
  // Partial first and last frames: kept and clipped to the range, or dropped.
  Pattern q("#######");
  EXPECT_EQ(voiced_segments(q.cache, speech, 2, 26, false, false), (std::vector<Segment>{{2, 26, true, true}}));
  EXPECT_EQ(voiced_segments(q.cache, speech, 2, 26, true, true), (std::vector<Segment>{{4, 24, true, true}}));
  EXPECT_EQ(voiced_segments(q.cache, speech, 2, 3, true, true), std::vector<Segment>{});
}

TEST(VoicedSegments, QuietSpansAreSilentWhateverTheirLevel) {
  Pattern p("##########");
  const Silence with_pause{References{{1.0F}, 1.0F}, {{8, 32}}};
  EXPECT_EQ(with_pause.silent(p.cache, 2), true);
  EXPECT_EQ(with_pause.silent(p.cache, 8), false);
  EXPECT_EQ(voiced_segments(p.cache, with_pause, 0, 40, false, false),
            (std::vector<Segment>{{0, 8, true, false}, {32, 40, false, true}}));
  FrameCache empty(FrameGrid{frame_samples, 40}, {std::nullopt});
  EXPECT_EQ(voiced_segments(empty, with_pause, 0, 40, false, false).error(), (MissingFrames{0, 40}));
}

}  // namespace
}  // namespace dravenil::core
