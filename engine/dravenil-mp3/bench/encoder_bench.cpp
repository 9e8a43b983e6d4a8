// The whole encoder on one minute of speech-like audio, for every accepted
// configuration: seconds of audio encoded per second of CPU time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dravenil-mp3/encoder.h"

namespace {

using dravenil::mp3::EncoderConfig;
using dravenil::mp3::Mp3Encoder;

std::vector<float> speechlike(std::size_t n, unsigned rate, double phase) {
  std::vector<float> x(n);
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double envelope = 0.5 + 0.5 * std::sin(2 * 3.14159265358979 * 2.5 * t + phase);
    noise = noise * 1664525u + 1013904223u;
    x[i] = float(envelope * (0.3 * std::sin(2 * 3.14159265358979 * 220 * t + phase) +
                             0.1 * std::sin(2 * 3.14159265358979 * 1800 * t)) +
                 0.01 * (double(noise >> 8) / double(1u << 24) - 0.5));
  }
  return x;
}

void encode_minute(benchmark::State& state) {
  const EncoderConfig config{.rate48 = state.range(0) != 0,
                             .stereo = state.range(1) != 0,
                             .bitrate_index = static_cast<std::uint8_t>(state.range(2))};
  const unsigned rate = config.rate48 ? 48000 : 44100;
  const auto left = speechlike(rate * 60, rate, 0.0);
  const auto right = speechlike(rate * 60, rate, 0.9);
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out.clear();
    auto encoder = *Mp3Encoder::make(config);
    for (std::size_t at = 0; at < left.size(); at += rate) {
      const std::size_t count = std::min<std::size_t>(rate, left.size() - at);
      std::optional<std::span<const float>> r;
      if (config.stereo) r = std::span(right).subspan(at, count);
      if (!encoder.encode(std::span(left).subspan(at, count), r, out)) state.SkipWithError("encode failed");
    }
    auto summary = std::move(encoder).finish(out);
    benchmark::DoNotOptimize(summary);
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(encode_minute)
    ->Args({0, 0, 0})
    ->Args({0, 1, 2})
    ->Args({1, 1, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
