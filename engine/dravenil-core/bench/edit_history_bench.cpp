// Undo and redo at the end of a long edit history: both should cost the same
// whatever the history's length, since they touch only the batch they move
// over and the rows of its cuts. Each iteration undoes the last batch and
// redoes it; the "per_op" counter is the time of one of the two.
#include "dravenil-core/edit_history.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace dravenil::core;

// `edits` one-edit batches: cuts, their nudges and transcript corrections in
// turn, ending with a nudge of an earlier cut.
History history_of(std::int64_t edits) {
  History h;
  const TrackId track = *TrackId::parse("00112233-4455-6677-8899-aabbccddeeff");
  std::vector<CutId> cuts;
  for (std::int64_t i = 0; i < edits; ++i) {
    const auto at = static_cast<std::uint64_t>(i) * 1000;
    const RequestId request = RequestId::make();
    if (i % 3 == 0 || cuts.empty()) {
      cuts.push_back(CutId::make());
      const Cut cut{Frames{at}, Frames{at + 500}, Frames{2}};
      h.append(request, {{cuts.back(), CutPayload{cut, CutHint::asr}}});
    } else if (i % 3 == 1 || i + 1 == edits) {
      const CutId& id = cuts[static_cast<std::size_t>(i) % cuts.size()];
      const auto& cut = h.active().at(id).cut;
      const Cut wider{cut.start, Frames{cut.end.value + 1}, cut.fade};
      h.append(request, {{id, NudgePayload{wider}}});
    } else {
      const CorrectPayload fix{{}, track, Frames{at}, Frames{at + 10}, "teh", "the", {}};
      h.append(request, {{std::nullopt, fix}});
    }
  }
  return h;
}

void undo_and_redo_at_the_end(benchmark::State& state) {
  History h = history_of(state.range(0));
  for (auto _ : state) {
    auto undone = h.undo();
    auto redone = h.redo();
    benchmark::DoNotOptimize(undone);
    benchmark::DoNotOptimize(redone);
  }
  state.counters["per_op"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void cursor_state_at_the_end(benchmark::State& state) {
  History h = history_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(h.cursor());
}

}  // namespace

BENCHMARK(undo_and_redo_at_the_end)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(cursor_state_at_the_end)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
