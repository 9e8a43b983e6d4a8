#include "dravenil-studio/level.h"

#include "dravenil-core/try.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <ebur128.h>
#include <fmt/core.h>

namespace dravenil::studio::level {

namespace {

const char* failure_name(int code) {
  switch (code) {
    case EBUR128_ERROR_NOMEM:
      return "NoMem";
    case EBUR128_ERROR_INVALID_MODE:
      return "InvalidMode";
    case EBUR128_ERROR_INVALID_CHANNEL_INDEX:
      return "InvalidChannelIndex";
    case EBUR128_ERROR_NO_CHANGE:
      return "NoChange";
    default:
      return "Unknown";
  }
}

StudioError meter_failure(int code) { return StudioError::dsp(fmt::format("ebur128: {}", failure_name(code))); }

}  // namespace

struct Analyser::Meter {
  ebur128_state* state = nullptr;
};

void Analyser::Destroy::operator()(Meter* meter) const {
  ebur128_destroy(&meter->state);
  delete meter;
}

Analyser::Analyser(std::unique_ptr<Meter, Destroy> meter, std::uint32_t rate)
    : meter_(std::move(meter)), block_(block_frames(rate)), rate_(rate) {}

Analyser::~Analyser() = default;

std::expected<Analyser, StudioError> Analyser::make(std::uint32_t rate) {
  if (rate / 64 <= 124) return std::unexpected(StudioError::input(fmt::format("unsupported analysis rate {}", rate)));
  ebur128_state* state = ebur128_init(1, rate, EBUR128_MODE_M | EBUR128_MODE_I);
  if (state == nullptr) return std::unexpected(meter_failure(EBUR128_ERROR_NOMEM));
  return Analyser(std::unique_ptr<Meter, Destroy>(new Meter{state}), rate);
}

std::expected<void, StudioError> Analyser::record_momentary() {
  double value = 0;
  if (int code = ebur128_loudness_momentary(meter_->state, &value); code != EBUR128_SUCCESS)
    return std::unexpected(meter_failure(code));
  momentary_.push_back(value + dual_mono_db);
  return {};
}

std::expected<void, StudioError> Analyser::push(std::span<const float> samples) {
  if (std::ranges::any_of(samples, [](float s) { return !std::isfinite(s); }))
    return std::unexpected(StudioError::input("audio contains NaN or infinity"));
  frames_ += samples.size();
  while (!samples.empty()) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), block_ - filled_));
    if (int code = ebur128_add_frames_float(meter_->state, samples.data(), take); code != EBUR128_SUCCESS)
      return std::unexpected(meter_failure(code));
    samples = samples.subspan(take);
    filled_ += take;
    if (filled_ == block_) {
      DRAVENIL_TRY(record_momentary());
      filled_ = 0;
    }
  }
  return {};
}

std::expected<TrackLoudness, StudioError> Analyser::finish() && {
  if (filled_ > 0) DRAVENIL_TRY(record_momentary());
  double global = 0;
  if (int code = ebur128_loudness_global(meter_->state, &global); code != EBUR128_SUCCESS)
    return std::unexpected(meter_failure(code));

  TrackLoudness out;
  out.frames = frames_;
  out.rate = rate_;
  if (std::isfinite(global + dual_mono_db)) out.integrated_lufs = global + dual_mono_db;
  // Point j takes the value whose 400 ms window is centred on it; the first full
  // window stands in for earlier points, the last value for later ones.
  const std::uint64_t points = (frames_ + block_ - 1) / block_ + 1;
  out.momentary_lufs.reserve(points);
  const std::int64_t n = static_cast<std::int64_t>(momentary_.size());
  for (std::uint64_t j = 0; j < points; ++j) {
    if (n == 0) {
      out.momentary_lufs.push_back(-std::numeric_limits<double>::infinity());
      continue;
    }
    const std::int64_t index =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(j) + 1, std::min<std::int64_t>(n - 1, 3), n - 1);
    out.momentary_lufs.push_back(momentary_[static_cast<std::size_t>(index)]);
  }
  return out;
}

std::vector<std::optional<double>> gated_short_term(std::span<const double> curve, double gate) {
  constexpr std::size_t radius = 15;
  const std::size_t n = curve.size();
  std::vector<double> power_sum(n + 1, 0.0);
  std::vector<std::size_t> count_sum(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = curve[i];
    const double power = v >= gate ? std::pow(10.0, v / 10.0) : 0.0;
    power_sum[i + 1] = power_sum[i] + power;
    count_sum[i + 1] = count_sum[i] + (power > 0.0 ? 1 : 0);
  }
  std::vector<std::optional<double>> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i - std::min(radius, i);
    const std::size_t to = std::min(n, i + radius);
    const std::size_t count = count_sum[to] - count_sum[from];
    if (count == 0) continue;
    out[i] = 10.0 * std::log10((power_sum[to] - power_sum[from]) / static_cast<double>(count));
  }
  return out;
}

}  // namespace dravenil::studio::level
