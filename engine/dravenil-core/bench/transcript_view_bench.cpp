// The transcript view over a 30,000-word transcript on two tracks, with a
// pause after every tenth word and a sound every hundred: ordering the tokens
// and indexing them (one view build), paging one window, and answering a
// reader one correction behind. Figures in microseconds per call.
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-core/transcript/view/transcript_index.h"
#include "transcript/view/view_order.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace dravenil::core;
using namespace dravenil::core::transcript::view;

constexpr std::uint32_t word_count = 30'000;
constexpr std::uint64_t word_frames = 12'000;  // 0.25 s at 48 kHz
constexpr std::uint64_t gap_frames = 2'400;

struct Input {
  std::vector<TrackTokens> tracks;
  std::vector<Token> pauses;
  std::vector<Token> sounds;
};

// Words alternate between the tracks in runs of ten, as two speakers would.
const Input& input() {
  static const Input made = [] {
    Input in;
    in.tracks.resize(2);
    const TranscriptId transcripts[2]{TranscriptId(Uuid::random()), TranscriptId(Uuid::random())};
    std::uint32_t index[2]{0, 0};
    std::uint64_t at = 0;
    for (std::uint32_t w = 0; w < word_count; ++w) {
      const std::size_t t = (w / 10) % 2;
      Token token;
      token.ref = TokenRef::engine(transcripts[t], index[t]++);
      token.track = TrackId(Uuid::random());
      token.text = "word" + std::to_string(w % 997);
      token.display_text = token.text;
      token.own_text_bytes = static_cast<std::uint32_t>(token.text.size());
      token.own_text_utf16 = token.own_text_bytes;
      token.word_count = 1;
      token.start = Frames{at};
      token.end = Frames{at + word_frames};
      token.confidence = 0.9F;
      in.tracks[t].recognised.push_back(std::move(token));
      at += word_frames + gap_frames;
      if (w % 10 == 9) {
        Token pause;
        pause.ref = PauseRef{Frames{at}, Frames{at + 24'000}};
        pause.kind = TokenKind::pause;
        pause.start = Frames{at};
        pause.end = Frames{at + 24'000};
        in.pauses.push_back(pause);
        at += 24'000;
      }
      if (w % 100 == 50) {
        Token sound;
        sound.ref = SoundRef{Frames{at - 1'000}, Frames{at + 4'000}};
        sound.kind = TokenKind::sound;
        sound.start = Frames{at - 1'000};
        sound.end = Frames{at + 4'000};
        in.sounds.push_back(sound);
      }
    }
    return in;
  }();
  return made;
}

std::vector<Token> ordered() {
  const Input& in = input();
  return in_view_order(in.tracks, in.pauses, in.sounds);
}

// Ordering and indexing the whole view, as every revision does.
void BM_BuildView(benchmark::State& state) {
  const Input& in = input();
  for (auto _ : state) {
    auto tokens = in_view_order(in.tracks, in.pauses, in.sounds);
    auto index = TokenIndex::make(Revision{1}, std::move(tokens));
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_BuildView)->Unit(benchmark::kMicrosecond);

// One 30-second page from the middle of the transcript.
void BM_ViewWindow(benchmark::State& state) {
  const TokenIndex index = TokenIndex::make(Revision{1}, ordered());
  const Frames middle = index.tokens()[index.tokens().size() / 2].start;
  for (auto _ : state) {
    auto page = index.view(middle, Frames{middle.value + 30 * 48'000}, false);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_ViewWindow)->Unit(benchmark::kMicrosecond);

// A reader one correction behind.
void BM_ChangesSince(benchmark::State& state) {
  auto tokens = ordered();
  auto first = TranscriptIndex{}.next(tokens, false);
  tokens[tokens.size() / 2].display_text = "corrected";
  tokens[tokens.size() / 2].corrected = true;
  auto second = first->next(tokens, false);
  for (auto _ : state) {
    auto changes = second->changes(Revision{1});
    benchmark::DoNotOptimize(changes);
  }
}
BENCHMARK(BM_ChangesSince)->Unit(benchmark::kMicrosecond);

// The next revision after a cut took one token: the references stay in place.
void BM_NextCutInPlace(benchmark::State& state) {
  const std::vector<Token> tokens = ordered();
  const TranscriptIndex first = *TranscriptIndex{}.next(tokens, false);
  const CutId cut(Uuid::random());
  std::optional<TranscriptIndex> next;
  for (auto _ : state) {
    state.PauseTiming();
    next.reset();
    std::vector<Token> cut_one = tokens;
    cut_one[cut_one.size() / 2].cut = cut;
    state.ResumeTiming();
    next = first.next(std::move(cut_one), false);
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_NextCutInPlace)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "retained_heap_main.h"
