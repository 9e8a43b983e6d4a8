// What one cut, nudge or remove command asks of the edit history in a project
// of 1,000 to 30,000 active cuts: the cuts the placement checks against, the
// recording (with what keeps a failed commit from changing the history) and
// the projection the snapshot publishes. The cost should follow what the edit
// touches, so the figures at 30,000 cuts should stay close to those at 1,000.
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_projection.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace dravenil::core;

constexpr std::uint64_t stride = 1000;

Frames session_len(std::int64_t cuts) { return Frames{static_cast<std::uint64_t>(cuts + 1) * stride}; }

// `cuts` one-cut batches, a cut of 500 frames every 1000 frames.
History history_of(std::int64_t cuts, std::vector<CutId>& ids) {
  History h;
  for (std::int64_t i = 0; i < cuts; ++i) {
    const auto at = static_cast<std::uint64_t>(i) * stride;
    ids.push_back(CutId::make());
    h.append(RequestId::make(), {{ids.back(), CutPayload{Cut{Frames{at}, Frames{at + 500}, Frames{2}}, CutHint::asr}}});
  }
  return h;
}

// As the commands record: in place, kept once the rows are durable.
template <class Record>
auto recorded(History& h, Record record) {
  PendingRecording pending(h);
  auto value = record(h);
  pending.keep();
  return value;
}

// A cut in the gap after the middle cut, then its removal: two commands.
void cut_and_remove(benchmark::State& state) {
  std::vector<CutId> ids;
  History h = history_of(state.range(0), ids);
  const Frames len = session_len(state.range(0));
  const auto at = static_cast<std::uint64_t>(state.range(0) / 2) * stride;
  const Cut cut{Frames{at + 600}, Frames{at + 900}, Frames{2}};
  for (auto _ : state) {
    const CutId id = CutId::make();
    benchmark::DoNotOptimize(h.cuts_near(cut.start, cut.end));
    auto made = recorded(h, [&](History& in) { return in.record_cut(RequestId::make(), id, cut, CutHint::asr); });
    benchmark::DoNotOptimize(made);
    benchmark::DoNotOptimize(h.project(len));
    auto removed = recorded(h, [&](History& in) { return in.record_remove(RequestId::make(), id); });
    benchmark::DoNotOptimize(removed);
    benchmark::DoNotOptimize(h.project(len));
  }
  state.counters["per_command"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The middle cut widened and narrowed in turn.
void nudge(benchmark::State& state) {
  std::vector<CutId> ids;
  History h = history_of(state.range(0), ids);
  const Frames len = session_len(state.range(0));
  const CutId id = ids[ids.size() / 2];
  const auto at = static_cast<std::uint64_t>(state.range(0) / 2) * stride;
  std::uint64_t end = at + 500;
  for (auto _ : state) {
    end = end == at + 500 ? at + 501 : at + 500;
    const Cut moved{Frames{at}, Frames{end}, Frames{2}};
    benchmark::DoNotOptimize(h.other_cuts_near(id, moved.start, moved.end));
    auto nudged = recorded(h, [&](History& in) { return in.record_nudge(RequestId::make(), id, moved); });
    benchmark::DoNotOptimize(nudged);
    benchmark::DoNotOptimize(h.project(len));
  }
}

// A cut whose commit fails: recorded in place and taken back.
void cut_rolled_back(benchmark::State& state) {
  std::vector<CutId> ids;
  History h = history_of(state.range(0), ids);
  const auto at = static_cast<std::uint64_t>(state.range(0) / 2) * stride;
  const Cut cut{Frames{at + 600}, Frames{at + 900}, Frames{2}};
  for (auto _ : state) {
    PendingRecording pending(h);
    benchmark::DoNotOptimize(h.record_cut(RequestId::make(), CutId::make(), cut, CutHint::asr));
  }
}

// The playlist part of the projection: the cut list compiled.
void playlist(benchmark::State& state) {
  std::vector<CutId> ids;
  const History h = history_of(state.range(0), ids);
  const Frames len = session_len(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(edl::Edl::make(h.active_cuts(), len).compile());
}

// The projection alone.
void project(benchmark::State& state) {
  std::vector<CutId> ids;
  const History h = history_of(state.range(0), ids);
  const Frames len = session_len(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(h.project(len));
}

}  // namespace

BENCHMARK(cut_and_remove)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(nudge)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(cut_rolled_back)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(playlist)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(project)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
