// Planning the deletion of a 50-word selection in a 30,000-word transcript
// (two tracks, a pause after every seventh word, a filler every eleventh,
// 40 active cuts): the table build, and the planning from the selected
// positions to sorted run plans. The word-run planner here makes the plain
// plan of a part (its references, one cut over its span with room up to the
// neighbouring words, its bystanders), which is the planning's own work
// without the audio reads.
#include "transcript/deletion/also_removes.h"
#include "transcript/deletion/deletion_plan.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

namespace {

using namespace dravenil::core;
using namespace dravenil::core::transcript;
using namespace dravenil::core::transcript::deletion;

constexpr std::size_t word_count = 30000;
constexpr std::size_t selection = 50;

PlanInput make_transcript() {
  PlanInput input;
  input.tracks = {TrackId(Uuid(Uuid::Bytes{1})), TrackId(Uuid(Uuid::Bytes{2}))};
  const TranscriptId transcript(Uuid(Uuid::Bytes{3}));
  std::uint64_t at = 0;
  for (std::uint32_t i = 0; i < word_count; ++i) {
    Token word;
    word.ref = TokenRef::engine(transcript, i);
    word.kind = i % 11 == 0 ? TokenKind::filler : TokenKind::word;
    word.track = input.tracks[(i / 40) % 2];
    word.start = Frames{at};
    word.end = Frames{at + 12000};
    at += 12000;
    input.tokens.push_back(word);
    if (i % 7 == 6) {
      Token pause;
      pause.ref = PauseRef{Frames{at}, Frames{at + 24000}};
      pause.kind = TokenKind::pause;
      pause.start = Frames{at};
      pause.end = Frames{at + 24000};
      at += 24000;
      input.tokens.push_back(pause);
    }
  }
  // Active cuts every 800 tokens, each inside one word.
  for (std::size_t p = 400; p < input.tokens.size(); p += 800) {
    const Token& t = input.tokens[p];
    input.placed_cuts.push_back({t.start + Frames{3000}, t.start + Frames{6000}, Frames{240}});
  }
  input.length = Frames{at};
  input.natural_gap = Frames{9600};
  input.rate = SampleRate{48000};
  return input;
}

struct PlainPlanners {
  using FillerRun = Part;
  using SharedSpan = int;

  Result<std::vector<FillerRun>> analyse(const Table&, const Part& part, const PositionSet&) {
    return std::vector<FillerRun>{part};
  }
  Result<std::vector<RunPlan>> word_runs(const Table& table, const Part& part, const Shape& shape, bool,
                                         const PositionSet& selected) {
    std::vector<RunPlan> out;
    const EdgePauses edges = split_edge_pauses(part, shape, false);
    for (const Piece& piece : edges.apart) out.push_back(wordless_run(table, piece));
    RunPlan plan;
    plan.refs = plan::refs_of(table, edges.rest);
    const Frames start = shape.lexical.front().from;
    const Frames end = shape.lexical.back().to;
    plan.cuts = {{PlannedCut::Limits{Frames{0}, table.input->length}, start, end, CutHint::asr}};
    plan.also_removes = also_removes(table, start, end, selected);
    out.push_back(std::move(plan));
    return out;
  }
  RunPlan wordless_run(const Table& table, const Piece& piece) {
    RunPlan plan;
    plan.refs = {table.token(piece.position).ref};
    plan.cuts = {{std::nullopt, piece.from, piece.to, CutHint::exact}};
    plan.branch = CleanUpBranch::pause;
    return plan;
  }
  std::vector<int> shared_spans(const Table&, const std::vector<FillerRun>& runs, const PositionSet&) {
    return std::vector<int>(runs.size());
  }
  Result<RunPlan> filler_plan(const Table& table, const FillerRun& run, int, const PositionSet&) {
    return wordless_run(table, run.front());
  }
};

// The positions of 50 words from the middle of the transcript, with the
// pauses between them.
PositionSet selected_words(const PlanInput& input) {
  PositionSet out;
  std::size_t words = 0;
  for (std::size_t p = input.tokens.size() / 2; words < selection; ++p) {
    out.insert(p);
    if (input.tokens[p].kind != TokenKind::pause) ++words;
  }
  return out;
}

void BM_PlanDeletion(benchmark::State& state) {
  const PlanInput input = make_transcript();
  const PositionSet selected = selected_words(input);
  const bool with_table = state.range(0) != 0;
  const Table prebuilt = Table::make(input);
  PlainPlanners planners;
  for (auto _ : state) {
    std::optional<Table> fresh;
    if (with_table) fresh = Table::make(input);
    const Table& table = with_table ? *fresh : prebuilt;
    auto runs = plan::runs_of(table, group::sequences(table, selected), selected, {}, planners);
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(BM_PlanDeletion)->ArgName("with_table")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "retained_heap_main.h"
