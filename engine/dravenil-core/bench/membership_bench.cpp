// Cut membership over an hour of two-track speech at 48 kHz: 28,800 words,
// a pause after every tenth, and 1,000 single-word cuts, each listing its
// word and recording the two words beside it as kept. The frame level cache
// holds the spans the membership reads, as the session prefetches them.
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
constexpr std::uint64_t word_frames = 12'000;  // 0.25 s
constexpr std::uint32_t words_per_track = 14'400;

struct Session {
  std::vector<TrackId> tracks{TrackId(Uuid::random()), TrackId(Uuid::random())};
  std::vector<Token> tokens;
  std::vector<ActiveCut> cuts;
  std::vector<CutSource> sources;
  std::vector<KeptSource> kept;
  FrameCache cache;

  Session() {
    const TranscriptId transcript = TranscriptId(Uuid::random());
    for (std::uint32_t i = 0; i < 2 * words_per_track; ++i) {
      Token word;
      word.ref = TokenRef::engine(transcript, i);
      word.track = tracks[i % 2];
      word.start = Frames{i * word_frames};
      word.end = Frames{(i + 1) * word_frames - 600};
      tokens.push_back(word);
      if (i % 10 == 9) {
        Token pause;
        pause.ref = PauseRef{word.end, Frames{(i + 1) * word_frames}};
        pause.kind = TokenKind::pause;
        pause.start = word.end;
        pause.end = Frames{(i + 1) * word_frames};
        tokens.push_back(pause);
      }
    }
    for (std::size_t k = 0; k < 1'000; ++k) {
      const std::size_t at = 5 + k * 30;  // a word, never a pause
      const Token& word = tokens[at];
      const CutId id = CutId::make();
      cuts.push_back({id, word.start.saturating_sub(Frames{300}), word.end, Frames{480}});
      sources.push_back({{word.ref}, {{word.start, word.end}}, {"um"}, id, id, CutSourceKind::filler});
      kept.push_back({{{tokens[at - 1].ref, tokens[at - 1].start, tokens[at - 1].end},
                       {tokens[at + 1].ref, tokens[at + 1].start, tokens[at + 1].end}},
                      id});
    }

    const std::uint64_t total = tokens.back().end.value;
    cache = FrameCache(FrameGrid::make(SampleRate{rate}, total), {std::nullopt, std::nullopt});
    for (const FrameSpan& read : membership_reads_with_kept(tokens, cuts, sources, kept)) {
      while (auto missing = cache.require(read.from.value, read.to.value)) {
        const std::vector<float> level(missing->end - missing->start, 0.3F);
        const std::vector<std::vector<float>> both{level, level};
        cache.insert(missing->start, missing->end - missing->start, both);
      }
    }
  }
};

void BM_MembershipReads(benchmark::State& state) {
  const Session s;
  for (auto _ : state) benchmark::DoNotOptimize(membership_reads_with_kept(s.tokens, s.cuts, s.sources, s.kept));
}
BENCHMARK(BM_MembershipReads)->Unit(benchmark::kMillisecond);

void BM_Membership(benchmark::State& state) {
  const Session s;
  for (auto _ : state) {
    auto members = membership_with_kept(s.tokens, s.tracks, s.cuts, s.sources, s.kept, s.cache);
    if (!members) state.SkipWithError("a level span was not prefetched");
    benchmark::DoNotOptimize(members);
  }
}
BENCHMARK(BM_Membership)->Unit(benchmark::kMillisecond);

}  // namespace

#include "retained_heap_main.h"
