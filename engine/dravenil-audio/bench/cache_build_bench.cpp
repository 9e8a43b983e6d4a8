// Decode and cache build of one hour of 48 kHz stereo 16-bit WAV into a 48 kHz
// project: the import path of a typical long recording. The source file is
// generated once into the temporary folder and kept for later runs.
//
// Prints, for decoding alone and for the whole build (decode, fold to mono,
// sample file, pyramid, durable commit), the seconds taken and the source bytes
// per second; then the rate converter alone on ten minutes of 44.1 kHz mono.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "dravenil-audio/build_control.h"
#include "dravenil-audio/cache_build.h"
#include "dravenil-audio/packet_decoder.h"
#include "dravenil-audio/sinc_stream.h"

namespace {

namespace fs = std::filesystem;
using dravenil::audio::BuildControl;
using dravenil::audio::BuildRequest;
using dravenil::audio::CacheDir;

constexpr std::uint32_t rate = 48000;
constexpr std::uint32_t channels = 2;
constexpr std::uint64_t frames = std::uint64_t{rate} * 3600;
constexpr std::uint64_t data_bytes = frames * channels * 2;

void put32(std::ofstream& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.write(b, 4);
}
void put16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

// A plain 16-bit PCM WAV: a slow sweep on the left, a tone with noise on the right.
void generate(const fs::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write("RIFF", 4);
  put32(out, static_cast<std::uint32_t>(36 + data_bytes));
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * channels * 2);
  put16(out, channels * 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, static_cast<std::uint32_t>(data_bytes));
  std::vector<std::int16_t> block(2 * 4096);
  std::uint32_t noise = 12345;
  double phase_l = 0, phase_r = 0;
  for (std::uint64_t f = 0; f < frames;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(4096, frames - f));
    for (std::size_t i = 0; i < n; ++i, ++f) {
      const double t = static_cast<double>(f) / rate;
      phase_l += 2 * std::numbers::pi * (100.0 + 50.0 * std::sin(t / 60.0)) / rate;
      phase_r += 2 * std::numbers::pi * 440.0 / rate;
      noise = noise * 1664525u + 1013904223u;
      const double n_r = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.05;
      block[2 * i] = static_cast<std::int16_t>(std::lround(12000 * std::sin(phase_l)));
      block[2 * i + 1] = static_cast<std::int16_t>(std::lround(12000 * (std::sin(phase_r) + n_r)));
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(4 * n));
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, double seconds, std::uint64_t bytes) {
  std::printf("%-34s %8.2f s  %8.1f MiB/s  %7.0fx realtime\n", what, seconds,
              static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds, 3600.0 / seconds);
}

}  // namespace

int main() {
  const fs::path source = fs::temp_directory_path() / "dravenil-bench-1h-48k-stereo.wav";
  std::error_code ec;
  if (fs::file_size(source, ec) != 44 + data_bytes) {
    std::printf("generating %s (%.0f MiB)...\n", source.c_str(), static_cast<double>(data_bytes) / (1024.0 * 1024.0));
    generate(source);
  }
  const std::uint64_t source_bytes = fs::file_size(source);
  std::printf("source: one hour, 48 kHz stereo 16-bit WAV, %.0f MiB\n",
              static_cast<double>(source_bytes) / (1024.0 * 1024.0));

  {
    const auto start = std::chrono::steady_clock::now();
    auto decoder = dravenil::audio::MonoDecoder::open(source);
    if (!decoder) {
      std::printf("decode failed: %s\n", decoder.error().message().c_str());
      return 1;
    }
    std::uint64_t decoded = 0;
    for (;;) {
      auto block = decoder->next_block();
      if (!block || !*block) break;
      decoded += (*block)->size();
    }
    report("decode and fold to mono", seconds_since(start), source_bytes);
    if (decoded != frames) std::printf("  (decoded %llu frames)\n", static_cast<unsigned long long>(decoded));
  }

  const fs::path cache = fs::temp_directory_path() / "dravenil-bench-cache.nosync";
  fs::remove_all(cache, ec);
  fs::create_directories(cache);
  const CacheDir dir(cache);
  const BuildRequest request{source, dravenil::core::TrackId(), dravenil::core::ContentHash(), rate};
  BuildControl control;
  const auto start = std::chrono::steady_clock::now();
  const auto sidecar = dravenil::audio::build_entry(dir, request, control);
  const double seconds = seconds_since(start);
  if (!sidecar) {
    std::printf("build failed: %s\n", sidecar.error().message().c_str());
    return 1;
  }
  report("decode + cache build (48 kHz)", seconds, source_bytes);
  std::printf("  cache: %llu frames, %.0f MiB sample file\n", static_cast<unsigned long long>(sidecar->frames),
              static_cast<double>(4 * sidecar->frames) / (1024.0 * 1024.0));
  fs::remove_all(cache, ec);

  // The converter a 44.1 kHz source would add (an hour costs six times this).
  std::vector<float> input(44100 * 600);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
  auto stream = dravenil::audio::SincStream::make(44100, 48000);
  std::uint64_t converted = 0;
  auto sink = [&](std::span<const float> block) -> std::expected<void, int> {
    converted += block.size();
    return {};
  };
  const auto resample_start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < input.size(); at += 4096) {
    (void)stream->push(std::span<const float>(input).subspan(at, std::min<std::size_t>(4096, input.size() - at)), sink);
  }
  (void)stream->finish(sink);
  const double resample_seconds = seconds_since(resample_start);
  std::printf("%-34s %8.2f s  %8.0fx realtime\n", "resample 10 min 44.1 -> 48 kHz", resample_seconds,
              600.0 / resample_seconds);
  return 0;
}
