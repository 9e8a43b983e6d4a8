// The alignment index is rebuilt with every transcript epoch whose words
// changed: an hour of speech (about 10,000 words on one track) under one
// whole pass and twenty window passes, and the alignable test that every
// cut plans through, for plain and accented words.
#include "dravenil-core/transcript/alignment/alignment_index.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace dravenil::core;
using namespace dravenil::core::transcript::alignment;

constexpr std::uint32_t word_count = 10000;
constexpr std::uint64_t word_frames = 16000;  // a second at 16 kHz

TrackId track() {
  Uuid::Bytes bytes{};
  bytes[15] = 1;
  return TrackId(Uuid(bytes));
}

TranscriptId transcript() {
  Uuid::Bytes bytes{};
  bytes[15] = 2;
  return TranscriptId(Uuid(bytes));
}

std::vector<Token> words(const char* text) {
  std::vector<Token> out(word_count);
  for (std::uint32_t i = 0; i < word_count; ++i) {
    Token& t = out[i];
    t.ref = TokenRef::engine(transcript(), i);
    t.track = track();
    t.text = t.display_text = text;
    t.word_count = 1;
    t.start = Frames{i * word_frames};
    t.end = Frames{(i + 1) * word_frames};
  }
  return out;
}

AlignmentPass pass(const std::vector<Token>& tokens, std::uint64_t seq, PassKind kind, std::uint32_t from,
                   std::uint32_t to) {
  const auto basis = validity::basis(tokens);
  AlignmentPass p{std::string(transcript::alignment::profile::late_3s), {}, track(), transcript(), seq, kind};
  for (std::uint32_t i = from; i < to; ++i) {
    const Token& t = tokens[i];
    std::optional<WordSpan> placed;
    if (i % 10 != 0) placed = WordSpan{t.start, t.end};  // every tenth word left to derive
    p.words.push_back(AlignmentRow::of(basis.at(TokenRef::engine(transcript(), i)), {placed, std::nullopt, i}));
  }
  return p;
}

void BM_BuildIndex(benchmark::State& state) {
  const auto tokens = words("word");
  std::vector<AlignmentPass> passes{pass(tokens, 1, PassKind::whole, 0, word_count)};
  for (std::uint32_t w = 0; w < 20; ++w) passes.push_back(pass(tokens, 2 + w, PassKind::window, w * 400, w * 400 + 30));
  for (auto _ : state) {
    auto index = AlignmentIndex::make(tokens, passes, {}, {{track(), Engine::whisper}});
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

// arg 0: ASCII words; 1: accented words, which go through ICU.
void BM_Alignable(benchmark::State& state) {
  const auto tokens = words(state.range(0) == 0 ? "Yesterday," : "D\u00E9j\u00E0,");
  const auto index = AlignmentIndex::make(tokens, {pass(tokens, 1, PassKind::whole, 0, 1)}, {}, {});
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.alignable(tokens[i]));
    i = (i + 1) % tokens.size();
  }
}
BENCHMARK(BM_Alignable)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
