#include "processing/programme_meter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <ebur128.h>
#include <fmt/core.h>

namespace dravenil::session::processing {
namespace {

// -70 LUFS as an energy: 10^((-70 + 0.691) / 10).
constexpr double absolute_gate = 1.1724653045822981e-7;

const char* meter_error_name(int code) {
  switch (code) {
    case EBUR128_ERROR_NOMEM:
      return "NoMem";
    case EBUR128_ERROR_INVALID_MODE:
      return "InvalidMode";
    case EBUR128_ERROR_INVALID_CHANNEL_INDEX:
      return "InvalidChannelIndex";
    default:
      return "Unknown";
  }
}

core::EngineError preview_failure(int code) {
  return core::EngineError::RenderFailed{fmt::format("preview blocks: {}", meter_error_name(code))};
}

double energy_of(double lufs) { return std::isfinite(lufs) ? std::pow(10.0, (lufs + 0.691) / 10.0) : 0.0; }

}  // namespace

struct BlockMeter::Meter {
  ebur128_state* state = nullptr;
};

void BlockMeter::Release::operator()(Meter* meter) const {
  ebur128_destroy(&meter->state);
  delete meter;
}

BlockMeter::BlockMeter(std::unique_ptr<Meter, Release> meter, std::uint32_t rate, bool stereo)
    : meter_(std::move(meter)), block_((std::uint64_t{rate} + 5) / 10), rate_(rate), stereo_(stereo) {
  if (block_ == 0) block_ = 1;
}

BlockMeter::BlockMeter(BlockMeter&&) noexcept = default;
BlockMeter& BlockMeter::operator=(BlockMeter&&) noexcept = default;
BlockMeter::~BlockMeter() = default;

core::Result<BlockMeter> BlockMeter::make(std::uint32_t rate, bool stereo) {
  ebur128_state* state = ebur128_init(stereo ? 2 : 1, rate, EBUR128_MODE_M | EBUR128_MODE_I);
  if (state == nullptr) return std::unexpected(preview_failure(EBUR128_ERROR_NOMEM));
  return BlockMeter(std::unique_ptr<Meter, Release>(new Meter{state}), rate, stereo);
}

core::Result<void> BlockMeter::add(std::span<const float> samples) {
  while (!samples.empty()) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), block_ - filled_));
    const std::span<const float> chunk = samples.first(n);
    int code = EBUR128_SUCCESS;
    if (stereo_) {
      interleaved_.resize(2 * n);
      for (std::size_t i = 0; i < n; ++i) interleaved_[2 * i] = interleaved_[2 * i + 1] = chunk[i];
      code = ebur128_add_frames_float(meter_->state, interleaved_.data(), n);
    } else {
      code = ebur128_add_frames_float(meter_->state, chunk.data(), n);
    }
    if (code != EBUR128_SUCCESS) return std::unexpected(preview_failure(code));
    filled_ += n;
    if (filled_ == block_) {
      filled_ = 0;
      double momentary = 0.0;
      if (int read = ebur128_loudness_momentary(meter_->state, &momentary); read != EBUR128_SUCCESS)
        return std::unexpected(preview_failure(read));
      energies_.push_back(energy_of(momentary));
    }
    samples = samples.subspan(n);
  }
  return {};
}

core::Result<std::optional<double>> BlockMeter::integrated() const {
  double global = 0.0;
  if (int code = ebur128_loudness_global(meter_->state, &global); code != EBUR128_SUCCESS)
    return std::unexpected(preview_failure(code));
  return std::isfinite(global) ? std::optional<double>(global) : std::nullopt;
}

Blocks BlockMeter::blocks() && {
  meter_.reset();
  return Blocks{std::move(energies_), rate_, stereo_};
}

std::optional<double> Blocks::integrated_lufs() const {
  if (energies.size() < 4) return std::nullopt;
  const std::span<const double> measured = std::span(energies).subspan(3);
  double sum = 0.0;
  std::size_t count = 0;
  for (double e : measured) {
    if (e >= absolute_gate) {
      sum += e;
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  const double relative_gate = 0.1 * (sum / static_cast<double>(count));
  double kept_sum = 0.0;
  std::size_t kept = 0;
  for (double e : measured) {
    if (e >= absolute_gate && e >= relative_gate) {
      kept_sum += e;
      ++kept;
    }
  }
  if (kept == 0) return std::nullopt;
  const double mean = kept_sum / static_cast<double>(kept);
  if (!(mean > 0.0)) return std::nullopt;
  return -0.691 + 10.0 * std::log10(mean);
}

}  // namespace dravenil::session::processing
