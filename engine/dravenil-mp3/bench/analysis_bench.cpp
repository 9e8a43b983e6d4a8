// The encoder's per-granule signal path on one channel, timed piece by
// piece: polyphase filterbank, MDCT (long and short), aliasing reduction and
// the psychoacoustic analysis. A 44.1 kHz stereo stream needs 153 granules
// per channel per second, so the figures read as real-time margins.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dravenil-mp3/codec/encode/antialias.h"
#include "dravenil-mp3/codec/encode/filterbank.h"
#include "dravenil-mp3/codec/encode/mdct.h"
#include "dravenil-mp3/codec/encode/psychoacoustic.h"

namespace {

namespace encode = dravenil::mp3::codec::encode;
using dravenil::mp3::codec::frame::BlockType;

std::vector<float> speechlike(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / 44100.0;
    x[i] = float(0.3 * std::sin(2 * 3.14159265 * 180 * t) * (0.6 + 0.4 * std::sin(2 * 3.14159265 * 3 * t)) +
                 0.05 * std::sin(2 * 3.14159265 * 2400 * t));
  }
  return x;
}

void filterbank_granule(benchmark::State& state) {
  const auto input = speechlike(576 * 64);
  encode::filterbank::History history{};
  std::size_t g = 0;
  for (auto _ : state) {
    auto out = encode::filterbank::analyze(std::span(input).subspan(576 * (g++ % 64), 576), history);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(filterbank_granule);

void mdct_granule(benchmark::State& state) {
  const auto type = static_cast<BlockType>(state.range(0));
  std::array<float, 576> subbands;
  const auto input = speechlike(576);
  std::copy(input.begin(), input.end(), subbands.begin());
  encode::mdct::Overlap overlap{};
  for (auto _ : state) {
    auto lines = encode::mdct::forward(subbands, type, overlap);
    encode::antialias::expand(type, type != BlockType::normal, false, lines);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(mdct_granule)->Arg(0)->Arg(2);

void psychoacoustic_granule(benchmark::State& state) {
  const auto input = speechlike(1152);
  for (auto _ : state) {
    auto result = encode::psychoacoustic::analyze(input.data(), input.size(), 44100);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(psychoacoustic_granule);

}  // namespace

BENCHMARK_MAIN();
