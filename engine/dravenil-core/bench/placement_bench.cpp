// Cut placement at 48 kHz: one seam flux ratio (1 s of audio plus a window),
// one fade choice (three renders and ratios) and one whole cut placed by the
// asr rule, over speech-like audio with a pause.
#include "dravenil-core/cut_request.h"
#include "dravenil-core/mix_window.h"
#include "fade_choice.h"
#include "placement_rule.h"
#include "seam_flux.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace dravenil::core;

constexpr std::uint32_t rate = 48000;

// 4 s: speech, a 300 ms pause, speech.
const MixWindow& take() {
  static const MixWindow window = [] {
    std::vector<float> samples(4 * rate);
    std::mt19937 gen(1);
    std::normal_distribution<float> room(0.0F, 0.0005F);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      const bool pause = t >= 1.85 && t < 2.15;
      const double voice =
          std::sin(2.0 * 3.141592653589793 * 140.0 * t) * (0.7 + 0.3 * std::sin(2.0 * 3.141592653589793 * t / 0.18));
      samples[i] = (pause ? 0.0F : static_cast<float>(0.3 * voice)) + room(gen);
    }
    std::vector<std::span<const float>> tracks{samples};
    return MixWindow::from_tracks(Frames{0}, samples.size(), tracks);
  }();
  return window;
}

void seam_flux_ratio(benchmark::State& state) {
  const SeamFlux flux = SeamFlux::make(SampleRate{rate});
  const std::vector<float>& samples = take().mean;
  for (auto _ : state) benchmark::DoNotOptimize(flux.ratio(samples, 2 * rate));
}
BENCHMARK(seam_flux_ratio)->Unit(benchmark::kMicrosecond);

void fade_choice(benchmark::State& state) {
  const MixWindow& window = take();
  const Rule rule = Rule::make(SampleRate{rate}, window, Frames{window.sum.size()});
  const Cut cut{Frames{60000}, Frames{84000}, rule.speech_fade};
  for (auto _ : state) {
    benchmark::DoNotOptimize(fade::choose(window, rule.length, cut, rule.candidates, rule.flux, rule.margin));
  }
}
BENCHMARK(fade_choice)->Unit(benchmark::kMicrosecond);

void asr_cut_request(benchmark::State& state) {
  const MixWindow& window = take();
  const CutRequest request = *CutRequest::make(Frames{88000}, Frames{104000}, {}, {}, Frames{window.sum.size()});
  const CutId id{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(request.place(CutHint::asr, window, SampleRate{rate}, id));
  }
}
BENCHMARK(asr_cut_request)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
