// Cut membership where it has to measure levels: three hours of two-track
// speech at 48 kHz (1.08 million grid frames), 30,000 words with a pause
// after every tenth, and 10,000 active cuts. Each cut lists its word, starts
// in the gap before it and reaches into the next word (60% of it for every
// other cut), and its run records the word before as kept; so the next word
// is measured against the cut, and the kept word is measured at its recorded
// range. The frame level cache holds the blocks the membership reads, as the
// session prefetches them, with levels that change from frame to frame.
//
// BM_MembershipLevels is the whole membership_with_kept call; BM_LevelLookups
// is only the cache reads of the same spans (require, then every row).
// Figures in milliseconds per call.
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/membership/membership.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace dravenil::core;
using namespace dravenil::core::transcript::deletion;
using namespace dravenil::core::transcript::membership;

constexpr std::uint64_t rate = 48'000;
constexpr std::uint64_t word_pitch = 17'280;  // 0.36 s: 30,000 words in three hours
constexpr std::uint64_t word_gap = 1'440;     // 30 ms of room between words
constexpr std::uint32_t word_count = 30'000;
constexpr std::size_t cut_count = 10'000;

// A level that varies from frame to frame, now and then below the silence
// threshold of the loudest.
float level_of(std::uint64_t frame) {
  if (frame % 9 == 0) return 0.0005F;
  return 0.2F + 0.02F * static_cast<float>(frame % 5);
}

struct Project {
  std::vector<TrackId> tracks{TrackId(Uuid::random()), TrackId(Uuid::random())};
  std::vector<Token> tokens;
  std::vector<ActiveCut> cuts;
  std::vector<CutSource> sources;
  std::vector<KeptSource> kept;
  std::vector<FrameSpan> reads;
  FrameCache cache;

  Project() {
    const TranscriptId transcript = TranscriptId(Uuid::random());
    std::vector<std::size_t> word_at;
    for (std::uint32_t i = 0; i < word_count; ++i) {
      Token word;
      word.ref = TokenRef::engine(transcript, i);
      word.track = tracks[(i / 7) % 2];
      word.start = Frames{i * word_pitch};
      word.end = Frames{(i + 1) * word_pitch - word_gap};
      word_at.push_back(tokens.size());
      tokens.push_back(word);
      if (i % 10 == 9) {
        Token pause;
        pause.ref = PauseRef{word.end, Frames{(i + 1) * word_pitch}};
        pause.kind = TokenKind::pause;
        pause.start = word.end;
        pause.end = Frames{(i + 1) * word_pitch};
        tokens.push_back(pause);
      }
    }
    for (std::size_t k = 0; k < cut_count; ++k) {
      const std::size_t w = 1 + 3 * k;
      const Token& before = tokens[word_at[w - 1]];
      const Token& word = tokens[word_at[w]];
      const std::uint64_t reach = k % 2 == 0 ? 11'000 : 4'800;
      const CutId id = CutId::make();
      cuts.push_back(
          {id, word.start.saturating_sub(Frames{2'000}), word.end.saturating_add(Frames{reach}), Frames{480}});
      sources.push_back({{word.ref}, {{word.start, word.end}}, {"um"}, id, id, CutSourceKind::filler});
      kept.push_back({{{before.ref, before.start, before.end}}, id});
    }

    const std::uint64_t total = tokens.back().end.value;
    const FrameGrid grid = FrameGrid::make(SampleRate{rate}, total);
    cache = FrameCache(grid, {std::nullopt, std::nullopt});
    reads = membership_reads_with_kept(tokens, cuts, sources, kept);
    for (const FrameSpan& read : reads) {
      while (auto missing = cache.require(read.from.value, read.to.value)) {
        std::vector<float> samples(missing->end - missing->start);
        for (std::uint64_t s = 0; s < samples.size(); ++s)
          samples[s] = level_of((missing->start + s) / grid.frame_length);
        const std::vector<std::vector<float>> both{samples, samples};
        cache.insert(missing->start, missing->end - missing->start, both);
      }
    }
  }
};

const Project& project() {
  static const Project p;
  return p;
}

void BM_MembershipLevels(benchmark::State& state) {
  const Project& p = project();
  for (auto _ : state) {
    auto members = membership_with_kept(p.tokens, p.tracks, p.cuts, p.sources, p.kept, p.cache);
    if (!members) state.SkipWithError("a level span was not prefetched");
    benchmark::DoNotOptimize(members);
  }
  state.counters["cached_frames"] = static_cast<double>(p.cache.cached_frames());
}
BENCHMARK(BM_MembershipLevels)->Unit(benchmark::kMillisecond);

void BM_LevelLookups(benchmark::State& state) {
  const Project& p = project();
  const std::uint64_t f = p.cache.grid().frame_length;
  for (auto _ : state) {
    float sum = 0.0F;
    for (const FrameSpan& read : p.reads) {
      if (p.cache.require(read.from.value, read.to.value)) state.SkipWithError("a level span was not prefetched");
      const std::uint64_t end = (read.to.value + f - 1) / f;
      for (std::uint64_t k = read.from.value / f; k < end; ++k) {
        const auto row = p.cache.row(k);
        if (row && *row) sum += (**row)[1];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_LevelLookups)->Unit(benchmark::kMillisecond);

}  // namespace

#include "retained_heap_main.h"
