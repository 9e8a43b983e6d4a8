// A cut batch end to end in a large open project (the command benchmarks'
// project: two tracks of three hours at 48 kHz, a transcript of 30,000 words
// and 10,000 earlier cuts): 200 references, every other word of the audible
// stretch, so every reference is a run of its own with its own placement.
// Each iteration resolves, derives, places and commits the batch (one durable
// transaction, the refresh and the republished snapshot); an untimed undo then
// takes the batch back, so every iteration cuts the same words into the same
// project. The frame level cache keeps what the first iteration read, as it
// does for a user who cuts again near an earlier selection.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/transcript/cut_batch.h"
#include "large_project.h"

namespace {

namespace core = dravenil::core;
using dravenil::session::transcript::cut_batch::CutTokensCommand;

constexpr std::size_t kRefs = 200;

void BM_CutBatch(benchmark::State& state) {
  const large_project::Size size{state.range(0), state.range(1), state.range(2)};
  const std::unique_ptr<large_project::Project> project = large_project::open_project(size);
  if (!project->session) {
    state.SkipWithError(project->failure.c_str());
    return;
  }
  auto& session = *project->session;
  const auto page = session.view(core::Frames{0}, core::Frames{size.audible()}, false);
  if (!page) {
    state.SkipWithError("the transcript could not be read");
    return;
  }
  std::vector<core::ViewRef> refs;
  bool take = false;
  for (const core::Token& token : page->tokens) {
    if (token.kind != core::TokenKind::word) continue;
    if (take && refs.size() < kRefs) refs.push_back(token.ref);
    take = !take;
  }
  if (refs.size() < kRefs) {
    state.SkipWithError("too few words in the audible stretch");
    return;
  }

  std::uint64_t runs = 0;
  for (auto _ : state) {
    const auto snapshot = session.snapshot();
    const auto outcome =
        session.cut_tokens(CutTokensCommand{core::RequestId::make(), snapshot->transcript_revision, refs});
    if (!outcome || !outcome->batch) {
      state.SkipWithError(outcome ? "the batch placed nothing" : outcome.error().message().c_str());
      return;
    }
    runs = outcome->runs.size();
    state.PauseTiming();
    session.wait_for_jobs();
    const auto undone = session.undo();
    session.wait_for_jobs();
    state.ResumeTiming();
    if (!undone) {
      state.SkipWithError(undone.error().message().c_str());
      return;
    }
  }
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["refs"] = static_cast<double>(kRefs);
}

}  // namespace

int main(int argc, char** argv) {
  const char* iterations = std::getenv("DRAVENIL_BENCH_ITERATIONS");
  auto* bench = benchmark::RegisterBenchmark("BM_CutBatch", BM_CutBatch)
                    ->Args({3, 30'000, 10'000})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
  bench->Iterations(iterations ? std::atoll(iterations) : 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
