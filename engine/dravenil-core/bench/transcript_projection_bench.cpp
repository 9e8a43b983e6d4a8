// Projecting the transcript view of a 30,000-word English transcript on two
// tracks, with a pause after every tenth word, 300 corrections, 100 inserted
// words and 100 speaker assignments: the whole projection, which the
// session runs after every change. Figures in milliseconds per call.
#include "dravenil-core/transcript/view/transcript_projection.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace dravenil::core;
using namespace dravenil::core::transcript::view;

constexpr std::uint32_t words_per_track = 15'000;
constexpr std::uint64_t word_frames = 12'000;  // 0.25 s at 48 kHz

ProjectionInput make_input() {
  const char* texts[] = {"So,", "um", "we", "were", "you", "know", "talking", "about", "it.", "Uh"};
  ProjectionInput in;
  in.rate = 48'000;
  in.discourse_fillers = true;
  for (std::uint8_t t = 0; t < 2; ++t) {
    TrackTranscript track;
    track.track = TrackId(Uuid::random());
    track.transcript = TranscriptId(Uuid::random());
    track.locale = "en-US";
    track.has_transcript = true;
    for (std::uint32_t i = 0; i < words_per_track; ++i) {
      const std::uint64_t start = (2 * i + t) * word_frames;
      track.words.push_back({texts[i % 10], 0.9f, Frames{start}, Frames{start + word_frames - 100}});
      if (t == 0 && i % 10 == 9) in.pauses.push_back({Frames{start + word_frames}, Frames{start + 2 * word_frames}});
    }
    in.tracks.push_back(std::move(track));
  }
  std::uint64_t edit = 1;
  const TrackId first = in.tracks[0].track;
  for (std::uint32_t i = 0; i < 300; ++i) {
    const std::uint64_t start = (2 * (i * 50 + 6)) * word_frames;
    in.overlays.push_back(
        {CorrectPayload{{}, first, Frames{start}, Frames{start + word_frames}, "talking", "walking", {}},
         EditId{edit++}});
  }
  for (std::uint32_t i = 0; i < 100; ++i) {
    const std::uint64_t start = (2 * (i * 150 + 9)) * word_frames + word_frames;
    in.overlays.push_back(
        {InsertPayload{{}, first, Frames{start}, Frames{start + 1000}, "well", std::nullopt}, EditId{edit++}});
    in.overlays.push_back(
        {AssignSpeakerPayload{
             {}, first, Frames{start - 20 * word_frames}, Frames{start}, ParticipantId(Uuid::random())},
         EditId{edit++}});
  }
  return in;
}

void BM_Project(benchmark::State& state) {
  const ProjectionInput in = make_input();
  for (auto _ : state) benchmark::DoNotOptimize(project(in));
}
BENCHMARK(BM_Project)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
