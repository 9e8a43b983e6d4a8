// The windowed-sinc converter on one mono stream, timed on its own: the input is
// decoded into memory first (any file FFmpeg reads, folded to mono), or, without
// a file, one hour of generated 48 kHz signal. For every points path this
// processor supports, prints the seconds one conversion takes (the best of the
// repeats) and the output's FNV-1a hash, which must agree across paths.
//
// usage: dravenil-audio-rate_convert_bench [file|-] [to rate] [repeats] [path]
//   to rate defaults to 44100, repeats to 3; path: portable, avx2 or avx512
//   (all supported paths when omitted).

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dravenil-audio/packet_decoder.h"
#include "dravenil-audio/sinc_stream.h"
#include "sinc_points.h"

namespace {

using dravenil::audio::SincStream;
using dravenil::audio::detail::SincPath;

struct Input {
  std::vector<float> samples;
  std::uint32_t rate = 48000;
};

std::optional<Input> decoded(const char* path) {
  auto decoder = dravenil::audio::MonoDecoder::open(path);
  if (!decoder) {
    std::fprintf(stderr, "cannot open %s: %s\n", path, decoder.error().message().c_str());
    return std::nullopt;
  }
  Input input;
  input.rate = decoder->source().sample_rate();
  input.samples.reserve(decoder->source().declared_frames().value_or(0));
  for (;;) {
    auto block = decoder->next_block();
    if (!block) {
      std::fprintf(stderr, "cannot decode %s: %s\n", path, block.error().message().c_str());
      return std::nullopt;
    }
    if (!*block) break;
    input.samples.insert(input.samples.end(), (*block)->begin(), (*block)->end());
  }
  return input;
}

Input generated() {
  Input input;
  input.samples.resize(std::size_t{48000} * 3600);
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < input.samples.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double n = static_cast<double>(noise >> 8) / static_cast<double>(1u << 24) - 0.5;
    input.samples[i] = static_cast<float>(0.5 * std::sin(0.0131 * static_cast<double>(i)) + 0.1 * n);
  }
  return input;
}

const char* path_name(SincPath path) {
  switch (path) {
    case SincPath::portable:
      return "portable";
    case SincPath::avx2:
      return "avx2";
    case SincPath::avx512:
      return "avx512";
  }
  return "?";
}

struct Run {
  double seconds = 0.0;
  std::uint64_t frames = 0;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
};

// The output is kept (as the cache build writes it) and hashed after the clock
// stops.
Run convert(const Input& input, std::uint32_t to, std::vector<float>& output) {
  auto stream = SincStream::make(input.rate, to);
  if (!stream) {
    std::fprintf(stderr, "cannot convert: %s\n", stream.error().message.c_str());
    std::exit(1);
  }
  output.resize(dravenil::audio::converted_frames(input.samples.size(), input.rate, to));
  Run run;
  auto sink = [&](std::span<const float> block) -> std::expected<void, int> {
    std::copy(block.begin(), block.end(), output.begin() + static_cast<std::ptrdiff_t>(run.frames));
    run.frames += block.size();
    return {};
  };
  // Blocks of the size the cache build's decoder hands over.
  constexpr std::size_t block = 4096;
  const std::span<const float> all(input.samples);
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < all.size(); at += block) {
    (void)stream->push(all.subspan(at, std::min(block, all.size() - at)), sink);
  }
  (void)stream->finish(sink);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (float v : output) run.hash = (run.hash ^ std::bit_cast<std::uint32_t>(v)) * 0x100000001b3ULL;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : "-";
  const std::uint32_t to = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 44100;
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::string only = argc > 4 ? argv[4] : "";

  const std::optional<Input> input = file == "-" ? std::optional<Input>(generated()) : decoded(file.c_str());
  if (!input) return 1;
  std::printf("input: %zu frames at %u Hz (%.0f s), converting to %u Hz\n", input->samples.size(), input->rate,
              static_cast<double>(input->samples.size()) / input->rate, to);

  for (SincPath path : {SincPath::avx512, SincPath::avx2, SincPath::portable}) {
    if (!dravenil::audio::detail::sinc_path_supported(path)) continue;
    if (!only.empty() && only != path_name(path)) continue;
    dravenil::audio::detail::force_sinc_path(path);
    Run best;
    std::vector<float> output;
    for (int r = 0; r < repeats; ++r) {
      const Run run = convert(*input, to, output);
      if (r == 0 || run.seconds < best.seconds) best = run;
    }
    std::printf("convert %-8s %8.3f s  %llu frames  hash %016llx\n", path_name(path), best.seconds,
                static_cast<unsigned long long>(best.frames), static_cast<unsigned long long>(best.hash));
  }
  dravenil::audio::detail::force_sinc_path(std::nullopt);
  return 0;
}
