// BLAKE3 throughput: one 64 MiB buffer hashed whole on each kernel the
// processor runs (portable, SSE4.1, AVX2, AVX-512), the same buffer fed in the pieces a
// file copy reads, and short inputs where per-hash cost shows.
// scripts/blake3_reference_bench.sh sets these beside the reference C code.
#include "dravenil-core/blake3.h"

#include "blake3/kernel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

namespace {

using dravenil::core::Blake3Hasher;

constexpr std::size_t big_input = 64U << 20;

const std::vector<std::uint8_t>& input_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> v(big_input);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i % 251);
    return v;
  }();
  return bytes;
}

void report(benchmark::State& state, std::size_t bytes_per_iteration) {
  const auto bytes = static_cast<double>(bytes_per_iteration) * state.iterations();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["MiB/s"] = benchmark::Counter(bytes / (1U << 20), benchmark::Counter::kIsRate);
}

// The whole buffer in one update, on the kernel given.
void BM_Blake3Hash64MiBOnPath(benchmark::State& state, dravenil::core::blake3::Path path) {
  namespace b3 = dravenil::core::blake3;
  if (!b3::path_supported(path)) {
    state.SkipWithError("this processor lacks the instructions");
    return;
  }
  const auto& input = input_bytes();
  const b3::Path previous = b3::use_path(path);
  for (auto _ : state) benchmark::DoNotOptimize(dravenil::core::blake3_hash(input));
  b3::use_path(previous);
  report(state, input.size());
}
BENCHMARK_CAPTURE(BM_Blake3Hash64MiBOnPath, portable, dravenil::core::blake3::Path::portable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blake3Hash64MiBOnPath, sse41, dravenil::core::blake3::Path::sse41)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blake3Hash64MiBOnPath, avx2, dravenil::core::blake3::Path::avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blake3Hash64MiBOnPath, avx512, dravenil::core::blake3::Path::avx512)
    ->Unit(benchmark::kMillisecond);

// On the kernel chosen for this processor. arg 0: the whole buffer in one update; otherwise updates of that many bytes.
void BM_Blake3Hash64MiB(benchmark::State& state) {
  const auto& input = input_bytes();
  const auto piece = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Blake3Hasher hasher;
    if (piece == 0) {
      hasher.update(input);
    } else {
      for (std::size_t at = 0; at < input.size(); at += piece)
        hasher.update(std::span(input).subspan(at, std::min(piece, input.size() - at)));
    }
    benchmark::DoNotOptimize(hasher.finalize());
  }
  report(state, input.size());
}
BENCHMARK(BM_Blake3Hash64MiB)->Arg(0)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_Blake3HashSmall(benchmark::State& state) {
  const auto len = static_cast<std::size_t>(state.range(0));
  const auto input = std::span(input_bytes()).first(len);
  for (auto _ : state) benchmark::DoNotOptimize(dravenil::core::blake3_hash(input));
  report(state, len);
}
BENCHMARK(BM_Blake3HashSmall)->Arg(64)->Arg(1024)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
