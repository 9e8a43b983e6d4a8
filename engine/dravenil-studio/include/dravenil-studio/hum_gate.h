#pragma once

// The hum gate schedule: from the hum each analysed window reported, a gate
// per 10 ms frame of the track (open where the frame is louder than the hum
// by more than a margin) and the hum's power level of every window. The hum
// renderer removes hum only where the gate is closed, so speech above the hum
// is left as it is.

#include "dravenil-studio/studio_error.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::studio {

class Source;

namespace hum {

// One harmonic line of a window's hum.
struct HumLine {
  std::uint32_t harmonic = 0;
  double frequency_hz = 0.0;
  // The peak above the local spectral floor, dB.
  double prominence_db = 0.0;
  // The peak level, dB.
  double level_db = 0.0;
  double ratio = 0.0;
};

// What the hum analysis found in one window of the track.
struct WindowReport {
  std::optional<double> fundamental_hz;
  // The window's hum power level in dB, written by the schedule.
  std::optional<double> hum_level_db;
  std::vector<HumLine> lines;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  // False for windows the renderer leaves out.
  bool active = true;
};

struct HumParams {
  bool gate_enabled = true;
  double gate_margin_db = 10.0;
  double line_prominence_floor_db = 6.0;
};

// The checked audio the schedule reads, with the build's cancel flag and the
// flag it raises when a read fails.
struct GateSource {
  const Source& audio;
  std::uint64_t frames = 0;
  const std::atomic<bool>* cancel = nullptr;
  bool read_failed = false;
};

namespace gate {

// The frame length: 10 ms at `rate`, halves away from zero, at least 1.
std::uint64_t hop(std::uint32_t rate);

// One byte per 10 ms frame of the source (0 closed, 1 open; frames no window
// covers stay closed). A window without a fundamental is gated against the
// hum of the window before it. Stops with "cancelled" before a window's read
// when the build is cancelled; a failed read raises the source's flag and
// returns its error.
std::expected<std::vector<std::uint8_t>, StudioError> schedule(GateSource& source, std::uint32_t rate,
                                                               std::span<WindowReport> windows,
                                                               const HumParams& params);

}  // namespace gate
}  // namespace hum
}  // namespace dravenil::studio
