// The edit commands end to end in a large open project: two tracks of three
// hours at 48 kHz, a transcript of 30,000 words and 10,000 earlier cuts, or
// the size given by the arguments hours/words/cuts (for a one-off run the
// environment sets the default: DRAVENIL_BENCH_HOURS, DRAVENIL_BENCH_WORDS,
// DRAVENIL_BENCH_CUTS, and DRAVENIL_BENCH_ITERATIONS).
//
// Each command runs the whole command frame: request-id check, the command's
// checks and planning, recording in the history (taken back if the commit
// fails), one durable transaction, the transcript refresh and the republished
// snapshot. Undo and redo move the cursor over one batch and republish every
// projection; BM_Redo applies again what BM_Undo took back, so it runs after
// it. A word correction is not a session command yet; pending_commands.h runs
// it through the path it will take.
//
// Per command: the time column is its wall time (the commit waits for the
// disk); the counters give the process's CPU time over the command (cpu_ms),
// the calling thread's share (thread_cpu_ms), how long the core lock was held
// (lock_ms, and the number of holds), the median and slowest wall time
// (wall_median_ms, wall_max_ms) and the CPU time of the background jobs the
// command left behind, spent after it replied (jobs_cpu_ms). The library's own
// CPU column also counts the untimed wait for those jobs and is not a command
// figure.
//
// BM_CutGrowth repeats the cut in fresh projects of 1,000 to 30,000 earlier
// cuts, so the growth of its cost with the project can be read off.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_payload.h"
#include "dravenil-core/ids.h"
#include "dravenil-session/edits/commands.h"
#include "dravenil-session/edits/cursor.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/transcript/restore_command.h"
#include "large_project.h"
#include "pending_commands.h"
#include "session/core.h"

namespace {

namespace core = dravenil::core;
namespace edits = dravenil::session::edits;
using large_project::kWordLength;
using large_project::Project;
using large_project::Size;

// Iterations per benchmark; BM_Redo runs as many as BM_Undo, so the history
// ends as it began.
std::int64_t g_iterations = 200;

// Which project a benchmark runs in. The command benchmarks share one, each
// taking targets the others left alone; every growth row gets a fresh one.
enum class Use { commands, growth };

struct Current {
  Size size;
  Use use = Use::commands;
  std::unique_ptr<Project> project;
};

Current& current() {
  static Current held;
  return held;
}

// The project for the benchmark's arguments, kept open across iterations and
// repetitions; null (the benchmark skipped) when it could not be built.
Project* project_for(benchmark::State& state, Use use) {
  const Size size{state.range(0), state.range(1), state.range(2)};
  Current& held = current();
  if (!held.project || held.size != size || held.use != use) {
    held.project.reset();
    held.project = large_project::open_project(size);
    held.size = size;
    held.use = use;
  }
  if (!held.project->session) {
    state.SkipWithError(held.project->failure.c_str());
    return nullptr;
  }
  return held.project.get();
}

std::int64_t clock_ns(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Times one command at a time and reports the averages as counters.
class Meter {
 public:
  Meter(Project& project, const benchmark::State& state) : project_(project) {
    walls_ns_.reserve(static_cast<std::size_t>(state.max_iterations));
  }

  // Runs `command` (answering a core::Result) as one timed iteration; false
  // when it failed, the benchmark then skipped with its message.
  template <class Command>
  bool run(benchmark::State& state, Command&& command) {
    auto& core = project_.session->core();
    const std::uint64_t lock_before = core.lock_hold.nanoseconds.load();
    const std::uint64_t holds_before = core.lock_hold.holds.load();
    const std::int64_t cpu_before = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
    const std::int64_t thread_before = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    const auto wall_before = std::chrono::steady_clock::now();

    auto done = command(core);

    const auto wall = std::chrono::steady_clock::now() - wall_before;
    const std::int64_t thread_after = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    const std::int64_t cpu_after = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
    lock_ns_ += core.lock_hold.nanoseconds.load() - lock_before;
    holds_ += core.lock_hold.holds.load() - holds_before;
    cpu_ns_ += cpu_after - cpu_before;
    thread_ns_ += thread_after - thread_before;
    walls_ns_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count());
    state.SetIterationTime(std::chrono::duration<double>(wall).count());
    if (!done) {
      state.SkipWithError(done.error().message().c_str());
      return false;
    }
    benchmark::DoNotOptimize(done);
    // Whatever the command left running finishes before the next one starts.
    const std::int64_t jobs_before = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
    project_.session->wait_for_jobs();
    jobs_ns_ += clock_ns(CLOCK_PROCESS_CPUTIME_ID) - jobs_before;
    ++count_;
    return true;
  }

  void report(benchmark::State& state) {
    if (count_ == 0) return;
    const auto per_command_ms = [&](double ns) { return ns / 1e6 / static_cast<double>(count_); };
    state.counters["cpu_ms"] = per_command_ms(static_cast<double>(cpu_ns_));
    state.counters["thread_cpu_ms"] = per_command_ms(static_cast<double>(thread_ns_));
    state.counters["lock_ms"] = per_command_ms(static_cast<double>(lock_ns_));
    state.counters["holds"] = static_cast<double>(holds_) / static_cast<double>(count_);
    // The mean wall time is the time column; the disk's slow commits show in
    // the maximum, the typical command in the median.
    std::ranges::sort(walls_ns_);
    state.counters["wall_median_ms"] = static_cast<double>(walls_ns_[walls_ns_.size() / 2]) / 1e6;
    state.counters["wall_max_ms"] = static_cast<double>(walls_ns_.back()) / 1e6;
    state.counters["jobs_cpu_ms"] = per_command_ms(static_cast<double>(jobs_ns_));
    state.counters["active_cuts"] = static_cast<double>(project_.session->core().snapshot_now().cuts.size());
  }

 private:
  Project& project_;
  std::int64_t count_ = 0;
  std::int64_t cpu_ns_ = 0;
  std::int64_t thread_ns_ = 0;
  std::uint64_t lock_ns_ = 0;
  std::uint64_t holds_ = 0;
  std::int64_t jobs_ns_ = 0;
  std::vector<std::int64_t> walls_ns_;
};

// Cuts every other word of the audible stretch with the speech rule: the
// placement window is read from both caches.
void cut_words(benchmark::State& state, Use use) {
  Project* project = project_for(state, use);
  if (!project) return;
  Meter meter(*project, state);
  for (auto _ : state) {
    const std::uint64_t word = project->next_word;
    project->next_word += 2;
    if (word >= project->size.audible_words()) {
      state.SkipWithError("ran out of words to cut");
      return;
    }
    const std::uint64_t start = word * project->size.word_stride();
    const bool ran = meter.run(state, [&](dravenil::session::Core& core) {
      return edits::cut(core, {core::RequestId::make(), core::CutId::make(), core::Frames{start},
                               core::Frames{start + kWordLength}, core::CutHint::asr, std::nullopt});
    });
    if (!ran) return;
  }
  meter.report(state);
}

void BM_Cut(benchmark::State& state) { cut_words(state, Use::commands); }
void BM_CutGrowth(benchmark::State& state) { cut_words(state, Use::growth); }

// Runs `command(core, cut id, cut)` on one earlier cut per iteration.
template <class Command>
void on_earlier_cuts(benchmark::State& state, Command command) {
  Project* project = project_for(state, Use::commands);
  if (!project) return;
  Meter meter(*project, state);
  for (auto _ : state) {
    const std::size_t index = project->next_earlier++;
    if (index >= project->earlier.size()) {
      state.SkipWithError("ran out of earlier cuts");
      return;
    }
    const core::CutId id = project->earlier[index];
    const core::Cut cut = project->earlier_cuts[index];
    if (!meter.run(state, [&](dravenil::session::Core& core) { return command(core, id, cut); })) return;
  }
  meter.report(state);
}

// Widens an earlier cut by ten milliseconds on both sides.
edits::NudgeCommand widened(const core::CutId& id, const core::Cut& cut, edits::NudgeFade fade) {
  return {core::RequestId::make(), id, core::Frames{cut.start.value - 480}, core::Frames{cut.end.value + 480},
          std::move(fade)};
}

// A nudge that chooses its crossfade from the audio.
void BM_NudgeAutoFade(benchmark::State& state) {
  on_earlier_cuts(state, [](dravenil::session::Core& core, const core::CutId& id, const core::Cut& cut) {
    return edits::nudge(core, widened(id, cut, edits::NudgeFade{edits::NudgeFade::Auto{}}));
  });
}

// A nudge that keeps its crossfade and reads no audio.
void BM_NudgeFixedFade(benchmark::State& state) {
  on_earlier_cuts(state, [](dravenil::session::Core& core, const core::CutId& id, const core::Cut& cut) {
    return edits::nudge(core, widened(id, cut, edits::NudgeFade{edits::NudgeFade::Fixed{cut.fade}}));
  });
}

void BM_Remove(benchmark::State& state) {
  on_earlier_cuts(state, [](dravenil::session::Core& core, const core::CutId& id, const core::Cut&) {
    return edits::remove(core, core::RequestId::make(), id);
  });
}

void BM_Restore(benchmark::State& state) {
  on_earlier_cuts(state, [](dravenil::session::Core& core, const core::CutId& id, const core::Cut&) {
    return dravenil::session::transcript::restore::restore_cut(core, core::RequestId::make(), id);
  });
}

// Moves the cursor one batch per iteration with `step` (undo or redo).
template <class Step>
void move_cursor(benchmark::State& state, Step step) {
  Project* project = project_for(state, Use::commands);
  if (!project) return;
  Meter meter(*project, state);
  for (auto _ : state) {
    if (!meter.run(state, step)) return;
  }
  meter.report(state);
}

// Takes back the newest batches one by one: the commands of the benchmarks
// before it, then the earlier cuts.
void BM_Undo(benchmark::State& state) {
  move_cursor(state, [](dravenil::session::Core& core) { return edits::undo(core); });
}

// Applies again what BM_Undo took back, oldest first.
void BM_Redo(benchmark::State& state) {
  move_cursor(state, [](dravenil::session::Core& core) { return edits::redo(core); });
}

// Corrects one word's text per iteration, an overlay edit.
void BM_Correct(benchmark::State& state) {
  Project* project = project_for(state, Use::commands);
  if (!project) return;
  Meter meter(*project, state);
  for (auto _ : state) {
    const std::uint64_t word = project->next_corrected++;
    if (word >= static_cast<std::uint64_t>(project->size.words)) {
      state.SkipWithError("ran out of words to correct");
      return;
    }
    const std::uint64_t start = word * project->size.word_stride();
    core::CorrectPayload correction{{},
                                    project->first_track,
                                    core::Frames{start},
                                    core::Frames{start + kWordLength},
                                    large_project::word_text(word),
                                    "corrected",
                                    std::nullopt};
    const bool ran = meter.run(state, [&](dravenil::session::Core& core) {
      return pending_commands::correct(core, core::RequestId::make(), correction);
    });
    if (!ran) return;
  }
  meter.report(state);
}

std::int64_t from_env(const char* name, std::int64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return end && *end == '\0' && value > 0 ? value : fallback;
}

benchmark::internal::Benchmark* command(const char* name, void (*run)(benchmark::State&)) {
  return benchmark::RegisterBenchmark(name, run)
      ->ArgNames({"hours", "words", "cuts"})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(g_iterations);
}

}  // namespace

int main(int argc, char** argv) {
  const Size size{from_env("DRAVENIL_BENCH_HOURS", 3), from_env("DRAVENIL_BENCH_WORDS", 30'000),
                  from_env("DRAVENIL_BENCH_CUTS", 10'000)};
  g_iterations = from_env("DRAVENIL_BENCH_ITERATIONS", 200);

  const std::vector<std::int64_t> args{size.hours, size.words, size.cuts};
  command("BM_Cut", BM_Cut)->Args(args);
  command("BM_NudgeAutoFade", BM_NudgeAutoFade)->Args(args);
  command("BM_NudgeFixedFade", BM_NudgeFixedFade)->Args(args);
  command("BM_Remove", BM_Remove)->Args(args);
  command("BM_Restore", BM_Restore)->Args(args);
  command("BM_Undo", BM_Undo)->Args(args);
  command("BM_Redo", BM_Redo)->Args(args);
  command("BM_Correct", BM_Correct)->Args(args);
  auto* growth = command("BM_CutGrowth", BM_CutGrowth);
  for (const std::int64_t cuts : {1'000, 3'000, 10'000, 30'000}) growth->Args({size.hours, size.words, cuts});

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  current().project.reset();
  benchmark::Shutdown();
  return 0;
}
