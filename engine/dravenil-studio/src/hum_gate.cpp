#include "dravenil-studio/hum_gate.h"

#include "cached_source.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dravenil::studio::hum::gate {
namespace {

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// The hum power of a window: half the peak power of each line standing out
// of the floor enough to trust (a sine's mean power is half its peak's).
double window_hum_power(const WindowReport& window, const HumParams& params) {
  double power = 0.0;
  for (const HumLine& line : window.lines)
    if (line.prominence_db >= params.line_prominence_floor_db) power += 0.5 * std::pow(10.0, line.level_db / 10.0);
  return power;
}

double mean_power(std::span<const float> samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * static_cast<double>(s);
  return sum / static_cast<double>(samples.size());
}

}  // namespace

std::uint64_t hop(std::uint32_t rate) {
  // rate × 0.01 with halves away from zero: (rate + 50) div 100.
  const std::uint64_t frames = (std::uint64_t{rate} + 50) / 100;
  return frames < 2 ? 1 : frames;
}

std::expected<std::vector<std::uint8_t>, StudioError> schedule(GateSource& source, std::uint32_t rate,
                                                               std::span<WindowReport> windows,
                                                               const HumParams& params) {
  const std::uint64_t step = hop(rate);
  const std::uint64_t frames = ceil_div(source.frames, step);
  std::vector<std::uint8_t> gate(frames, 0);
  const double margin = std::pow(10.0, params.gate_margin_db / 10.0);
  double hum_power = 0.0;
  for (WindowReport& window : windows) {
    if (window.fundamental_hz) hum_power = window_hum_power(window, params);
    if (source.cancel != nullptr && source.cancel->load(std::memory_order_relaxed))
      return std::unexpected(StudioError::cancelled());
    auto samples = source.audio.read(window.start, window.start + window.length);
    if (!samples) {
      source.read_failed = true;
      return std::unexpected(std::move(samples.error()));
    }
    const std::span<const float> read = *samples;
    const std::uint64_t first = window.start / step;
    const std::uint64_t n = std::min(ceil_div(read.size(), step), first < frames ? frames - first : 0);
    const bool gated = params.gate_enabled && window.active;
    for (std::uint64_t k = 0; k < n; ++k) {
      std::uint8_t open = 0;
      if (gated) {
        const std::uint64_t from = k * step;
        const std::uint64_t to = std::min<std::uint64_t>((k + 1) * step, read.size());
        open = mean_power(read.subspan(from, to - from)) > margin * hum_power ? 1 : 0;
      }
      gate[first + k] = open;
    }
    window.hum_level_db = 10.0 * std::log10(std::max(hum_power, std::numeric_limits<double>::min()));
  }
  return gate;
}

}  // namespace dravenil::studio::hum::gate
