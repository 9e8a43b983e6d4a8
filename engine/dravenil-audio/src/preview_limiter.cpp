#include "dravenil-audio/preview_limiter.h"
#include "dravenil-core/try.h"

#include <algorithm>
#include <cmath>

namespace dravenil::audio {

namespace {

constexpr std::uint32_t preview_rates[] = {11025, 16000, 22050, 44100, 48000, 96000};

// 5 ms of frames, rounded half away from zero (exact in integers: 44100 Hz gives 221).
std::uint64_t five_ms(std::uint32_t rate) { return (static_cast<std::uint64_t>(rate) + 100) / 200; }

}  // namespace

std::string_view to_string(PreviewError error) {
  switch (error) {
    case PreviewError::UnsupportedRate:
      return "UnsupportedRate";
    case PreviewError::SliceShape:
      return "SliceShape";
    case PreviewError::Gain:
      return "Gain";
    case PreviewError::Ceiling:
      return "Ceiling";
    case PreviewError::Finished:
      return "Finished";
  }
  return {};
}

std::expected<PreviewSettings, PreviewError> PreviewSettings::make(std::uint32_t rate, float gain_db,
                                                                   float ceiling_db) {
  if (std::find(std::begin(preview_rates), std::end(preview_rates), rate) == std::end(preview_rates)) {
    return std::unexpected(PreviewError::UnsupportedRate);
  }
  if (!std::isfinite(gain_db) || std::abs(gain_db) > 40.0f) return std::unexpected(PreviewError::Gain);
  if (!std::isfinite(ceiling_db) || ceiling_db > -1.11f) return std::unexpected(PreviewError::Ceiling);
  return PreviewSettings{rate, gain_db, ceiling_db};
}

FixedMin::FixedMin(std::uint64_t window) : entries_(window + 2), window_(window) {}

double FixedMin::push(std::uint64_t index, double value) {
  const std::uint64_t oldest = index >= window_ ? index - window_ : 0;
  while (len_ > 0 && at(0).index < oldest) {
    head_ = (head_ + 1) % entries_.size();
    --len_;
  }
  while (len_ > 0 && at(len_ - 1).value >= value) --len_;
  // Values of 0 or more (and NaN) mean no reduction and are never stored.
  if (value < 0.0) {
    at(len_) = Entry{index, value};
    ++len_;
  }
  return len_ > 0 ? at(0).value : 0.0;
}

PreviewLimiter::PreviewLimiter(const PreviewSettings& settings, std::uint64_t window, std::uint64_t max_block)
    : peak_min_(16),
      hold_min_(window),
      smoothing_(window + 1, 0.0),
      delay_(window + 16, 0.0f),
      ceiling_db_(settings.ceiling_db),
      max_block_(max_block),
      latency_(window + 16),
      release_(std::exp(-1.0 / (static_cast<double>(settings.rate) * 0.075))),
      input_gain_(std::pow(10.0f, settings.gain_db / 20.0f)) {}

std::expected<PreviewLimiter, PreviewError> PreviewLimiter::make(std::uint32_t rate, std::uint64_t max_block,
                                                                 float ceiling_db, float gain_db) {
  const PreviewSettings settings = DRAVENIL_TRY(PreviewSettings::make(rate, gain_db, ceiling_db));
  if (max_block == 0) return std::unexpected(PreviewError::SliceShape);
  return allocate(settings, max_block);
}

PreviewLimiter PreviewLimiter::allocate(const PreviewSettings& settings, std::uint64_t max_block) {
  return PreviewLimiter(settings, five_ms(settings.rate), max_block);
}

std::optional<float> PreviewLimiter::push(float sample) {
  const std::uint64_t n = pushed_;
  ++pushed_;
  const float peak = detector_.push(sample);  // belongs to sample n − 8

  const float delayed = delay_[delay_position_];
  delay_[delay_position_] = sample;
  delay_position_ = (delay_position_ + 1) % delay_.size();

  if (n < 8) return std::nullopt;
  double required = 0.0;
  if (peak > 0.0f) {
    required = std::min(ceiling_db_ - 20.0 * std::log10(static_cast<double>(peak)), 0.0);
    if (std::isnan(required)) required = 0.0;
  }
  const double m1 = peak_min_.push(n - 8, required);
  if (n < 16) return std::nullopt;
  const double m2 = hold_min_.push(n - 16, m1);

  // Moving average of the held reduction over W + 1 samples. Counting the
  // negative entries lets the sum drop to exactly 0 whenever the window holds
  // no reduction, so rounding never leaves a residual gain.
  const double old = smoothing_[smoothing_position_];
  smoothing_[smoothing_position_] = m2;
  smoothing_position_ = (smoothing_position_ + 1) % smoothing_.size();
  if (old < 0.0) --smoothing_negative_;
  if (m2 < 0.0) ++smoothing_negative_;
  double average;
  if (smoothing_negative_ == 0) {
    smoothing_sum_ = 0.0;
    average = 0.0;
  } else {
    smoothing_sum_ += m2 - old;
    average = smoothing_sum_ / static_cast<double>(smoothing_.size());
  }

  if (n < latency_) return std::nullopt;
  if (n - latency_ >= submitted_) return std::nullopt;

  // A lower average applies at once (attack); otherwise the gain recovers
  // toward 0 dB by the release factor per sample. A NaN average loses.
  const double released = gain_ * release_;
  double g = average < released ? average : released;
  if (g > -0.0001 && average == 0.0) g = 0.0;
  gain_ = g;
  if (g == 0.0) return delayed;
  return delayed * static_cast<float>(std::pow(10.0, g / 20.0));
}

float PreviewLimiter::prepare(float sample) const {
  double v = static_cast<double>(sample) * static_cast<double>(input_gain_);
  if (!std::isfinite(v)) return 0.0f;
  return static_cast<float>(std::clamp(v, -1'000'000.0, 1'000'000.0));
}

std::expected<void, PreviewError> PreviewLimiter::render(std::span<const float> in, std::span<float> out) {
  if (finished_) return std::unexpected(PreviewError::Finished);
  if (in.empty() || in.size() != out.size() || in.size() > max_block_) {
    return std::unexpected(PreviewError::SliceShape);
  }
  submitted_ += in.size();
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = push(prepare(in[i])).value_or(0.0f);
  return {};
}

std::uint64_t PreviewLimiter::finish(std::span<float> out) {
  finished_ = true;
  if (out.empty() || submitted_ == 0) return 0;
  std::uint64_t written = 0;
  while (flushed_ < latency_ && written < out.size()) {
    out[written++] = push(0.0f).value_or(0.0f);
    ++flushed_;
  }
  return written;
}

}  // namespace dravenil::audio
