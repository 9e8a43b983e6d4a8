// Removing 1,000 fillers spread over a 30,000-word transcript (two tracks
// taking turns every 20 words, about 3 h 20 min at 48 kHz, a filler with a
// pause on either side every 30th word): one operation plans the deletion of
// all of them with the filler-run planners and places every planned cut in
// the audio.
//
// - plan, levels cached: planning alone, over a frame cache that already
//   holds the levels it reads;
// - plan, levels read: the levels around each filler read ahead (block
//   pieces, as the session reads before a batch) into an empty cache, then
//   the planning, reading anything still missing;
// - place: every planned cut's edges and fade placed by the recognition rule
//   over its mixed audio, read from the tracks;
// - plan and place: both, from an empty cache.
//
// The audio is made on request from one second of speech-like samples and
// one of room tone, repeated, so reading costs about what copying from the
// track caches does.
#include "dravenil-core/mix_window.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/try.h"
#include "placement_rule.h"
#include "transcript/deletion/deletion_plan.h"
#include "transcript/deletion/run_planners.h"

#include "retained_heap_main.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace {

using namespace dravenil::core;
using namespace dravenil::core::transcript::deletion;

constexpr std::uint32_t rate = 48000;
constexpr std::size_t word_count = 30000;
constexpr std::size_t filler_every = 30;

Frames seconds(double s) { return frames_from_seconds(s, SampleRate{rate}); }

// One second of voice (a few harmonics of a gliding pitch with a syllable
// envelope) and one of room tone, repeated for any length.
struct Loops {
  std::vector<float> voice;
  std::vector<float> room;
  Loops() : voice(rate), room(rate) {
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(0.0F, 0.0005F);
    double phase = 0.0;
    for (std::uint32_t i = 0; i < rate; ++i) {
      const double t = static_cast<double>(i) / rate;
      phase += 2.0 * 3.141592653589793 * 140.0 * (1.0 + 0.08 * std::sin(10.7 * t)) / rate;
      double v = 0.0;
      for (int h = 1; h <= 4; ++h) v += std::sin(h * phase) / h;
      const double syllable = 0.7 + 0.3 * std::sin(2.0 * 3.141592653589793 * t / 0.18);
      room[i] = noise(gen);
      voice[i] = static_cast<float>(0.2 * syllable * v) + room[i];
    }
  }
};

struct Programme {
  PlanInput input;
  std::vector<ViewRef> fillers;
  Loops loops;

  Programme() {
    input.tracks = {TrackId(Uuid(Uuid::Bytes{1})), TrackId(Uuid(Uuid::Bytes{2}))};
    const TranscriptId transcript(Uuid(Uuid::Bytes{3}));
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> word_length(0.2, 0.45);
    std::uniform_real_distribution<double> word_gap(0.04, 0.12);
    std::uniform_real_distribution<double> pause_length(0.3, 0.5);
    Frames at = seconds(0.5);
    const auto pause = [&](double length) {
      Token token;
      token.kind = TokenKind::pause;
      token.start = at;
      token.end = at + seconds(length);
      token.ref = PauseRef{token.start, token.end};
      at = token.end;
      input.tokens.push_back(token);
    };
    for (std::uint32_t i = 0; i < word_count; ++i) {
      const bool filler = i % filler_every == filler_every / 2;
      if (filler) pause(pause_length(gen));
      Token token;
      token.ref = TokenRef::engine(transcript, i);
      token.kind = filler ? TokenKind::filler : TokenKind::word;
      token.track = input.tracks[(i / 20) % 2];
      token.start = at;
      token.end = at + seconds(filler ? 0.3 : word_length(gen));
      at = token.end;
      input.tokens.push_back(token);
      if (filler) {
        fillers.push_back(token.ref);
        pause(pause_length(gen));
      } else {
        at = at + seconds(word_gap(gen));
      }
    }
    input.length = at + seconds(0.5);
    input.natural_gap = seconds(0.15);
    input.long_pause = seconds(1.0);
    input.aligned_fillers = true;
    input.rate = SampleRate{rate};
  }

  // Samples [start, start + length) of every track: voice under each of
  // the track's words, room tone elsewhere.
  std::vector<std::vector<float>> read(std::uint64_t start, std::uint64_t length) const {
    const std::uint64_t end = std::min(start + length, input.length.value);
    std::vector<std::vector<float>> out(input.tracks.size());
    for (auto& samples : out) {
      samples.resize(end > start ? end - start : 0);
      for (std::uint64_t i = start; i < end; ++i) samples[i - start] = loops.room[i % rate];
    }
    const auto& tokens = input.tokens;
    auto it = std::partition_point(tokens.begin(), tokens.end(), [&](const Token& t) { return t.end.value <= start; });
    for (; it != tokens.end() && it->start.value < end; ++it) {
      if (!is_spoken(it->kind) || !it->track) continue;
      const auto track = static_cast<std::size_t>(std::find(input.tracks.begin(), input.tracks.end(), *it->track) -
                                                  input.tracks.begin());
      const std::uint64_t from = std::max(start, it->start.value);
      const std::uint64_t to = std::min(end, it->end.value);
      for (std::uint64_t i = from; i < to; ++i) out[track][i - start] = loops.voice[i % rate];
    }
    return out;
  }
};

const Programme& programme() {
  static const Programme p;
  return p;
}

struct Reader final : SampleReader {
  const Programme& source;
  explicit Reader(const Programme& p) : source(p) {}
  Result<std::vector<std::vector<float>>> read(std::uint64_t start, std::uint64_t length) override {
    return source.read(start, length);
  }
};

FrameCache empty_cache(const Programme& p) {
  return FrameCache(FrameGrid::make(SampleRate{rate}, p.input.length.value),
                    std::vector<std::optional<float>>(p.input.tracks.size()));
}

struct Selection {
  Table table;
  PositionSet selected;
  std::vector<group::Sequence> sequences;
  // The audio around each filler: back to the word before it and on to the
  // word after it, with 150 ms to spare.
  std::vector<SampleSpan> around;
};

Selection select_fillers(const Programme& p) {
  Selection s{Table::make(p.input), {}, {}, {}};
  for (const ViewRef& ref : p.fillers) s.selected.insert(*s.table.position(ref));
  s.sequences = group::sequences(s.table, s.selected);
  const Frames pad = seconds(0.15);
  for (const std::size_t position : s.selected) {
    const Token& t = s.table.token(position);
    const Frames from = s.table.previous_word_end(t.start, s.selected).value_or(Frames{0});
    const Frames to = s.table.next_word_start(t.end, s.selected).value_or(p.input.length);
    s.around.push_back({from.saturating_sub(pad).value, to.saturating_add(pad).value});
  }
  std::sort(s.around.begin(), s.around.end(),
            [](const SampleSpan& a, const SampleSpan& b) { return a.start < b.start; });
  return s;
}

Result<plan::Runs> plan_all(const Selection& s, FrameCache& cache, Reader& reader) {
  DRAVENIL_TRY(prefetch(cache, block_spans(cache.grid(), s.around), reader));
  return fill(
      cache,
      [&](const FrameCache& levels) {
        CachePlanners planners(levels);
        return plan::runs_of(s.table, s.sequences, s.selected, {}, planners);
      },
      reader);
}

std::vector<Cut> place_all(const Programme& p, const std::vector<RunPlan>& plans) {
  const Frames margin = seconds(1.15);
  std::vector<Cut> placed;
  for (const RunPlan& plan : plans) {
    for (const PlannedCut& planned : plan.cuts) {
      const Frames from = planned.start.saturating_sub(margin);
      const Frames to = std::min(p.input.length, planned.end.saturating_add(margin));
      const auto samples = p.read(from.value, (to - from).value);
      std::vector<std::span<const float>> tracks(samples.begin(), samples.end());
      const MixWindow window = MixWindow::from_tracks(from, (to - from).value, tracks);
      const Rule rule = Rule::make(SampleRate{rate}, window, p.input.length);
      const PlannedCut::Limits limits = planned.limits.value_or(PlannedCut::Limits{planned.start, planned.end});
      placed.push_back(rule.asr(planned.start, planned.end, limits.lower, limits.upper));
    }
  }
  return placed;
}

void plan_levels_cached(benchmark::State& state) {
  const Programme& p = programme();
  const Selection s = select_fillers(p);
  FrameCache cache = empty_cache(p);
  Reader reader(p);
  if (!plan_all(s, cache, reader)) state.SkipWithError("planning failed");
  for (auto _ : state) {
    CachePlanners planners(cache);
    auto runs = plan::runs_of(s.table, s.sequences, s.selected, {}, planners);
    if (!runs || runs->plans.size() != p.fillers.size()) state.SkipWithError("planning failed");
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(plan_levels_cached)->Unit(benchmark::kMillisecond);

void plan_levels_read(benchmark::State& state) {
  const Programme& p = programme();
  const Selection s = select_fillers(p);
  Reader reader(p);
  for (auto _ : state) {
    FrameCache cache = empty_cache(p);
    auto runs = plan_all(s, cache, reader);
    if (!runs || runs->plans.size() != p.fillers.size()) state.SkipWithError("planning failed");
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(plan_levels_read)->Unit(benchmark::kMillisecond);

void place(benchmark::State& state) {
  const Programme& p = programme();
  const Selection s = select_fillers(p);
  FrameCache cache = empty_cache(p);
  Reader reader(p);
  auto runs = plan_all(s, cache, reader);
  if (!runs) {
    state.SkipWithError("planning failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(place_all(p, runs->plans));
}
BENCHMARK(place)->Unit(benchmark::kMillisecond);

void plan_and_place(benchmark::State& state) {
  const Programme& p = programme();
  const Selection s = select_fillers(p);
  Reader reader(p);
  for (auto _ : state) {
    FrameCache cache = empty_cache(p);
    auto runs = plan_all(s, cache, reader);
    if (!runs) {
      state.SkipWithError("planning failed");
      break;
    }
    benchmark::DoNotOptimize(place_all(p, runs->plans));
  }
}
BENCHMARK(plan_and_place)->Unit(benchmark::kMillisecond);

}  // namespace
