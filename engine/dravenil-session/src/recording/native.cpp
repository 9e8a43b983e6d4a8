#include "recording/native.h"

#include <cmath>
#include <set>
#include <string_view>

#include "recording/native_validate.h"

namespace dravenil::session::recording::native {

namespace {

constexpr std::uint32_t kMaxChannels = 64;

core::Result<void> refused() { return std::unexpected(core::EngineError::InvalidRange{}); }

bool positive_finite(double rate) { return std::isfinite(rate) && rate > 0.0; }

bool distinct_uids(const std::vector<NativeDevice>& devices) {
  std::set<std::string_view> seen;
  for (const auto& device : devices)
    if (!seen.insert(device.uid).second) return false;
  return true;
}

// Drift correction is off for the clock reference and on for every other device.
bool drift_fits(const std::vector<NativeDrift>& drift, const NativePlan& plan) {
  if (plan.devices.size() == 1) return drift.empty();
  if (drift.size() != plan.devices.size()) return false;
  std::set<std::string_view> seen;
  for (const auto& entry : drift) {
    if (!seen.insert(entry.device_uid).second) return false;
    bool named = false;
    for (const auto& device : plan.devices) named = named || device.uid == entry.device_uid;
    if (!named) return false;
    if (entry.enabled == (entry.device_uid == plan.primary_uid)) return false;
  }
  return true;
}

}  // namespace

bool NativeFormat::usable() const {
  if (channels < 1 || channels > kMaxChannels) return false;
  if (!positive_finite(sample_rate)) return false;
  if (format_id != kLinearPcm) return false;
  if ((flags & (kFloat | kBigEndian | kPacked)) != (kFloat | kPacked)) return false;
  if (bits_per_channel != 32 || frames_per_packet != 1) return false;
  const std::uint32_t frame_bytes = (flags & kNonInterleaved) != 0 ? 4 : 4 * channels;
  return bytes_per_frame == frame_bytes && bytes_per_packet == bytes_per_frame;
}

std::vector<std::uint32_t> NativeFormat::buffers() const {
  if ((flags & kNonInterleaved) != 0) return std::vector<std::uint32_t>(channels, 1);
  return {channels};
}

std::optional<std::uint32_t> NativeDevice::channels() const {
  if (uid.empty() || !positive_finite(nominal_rate) || virtual_formats.empty()) return std::nullopt;
  std::uint32_t total = 0;
  for (const auto& format : virtual_formats) {
    if (!format.usable()) return std::nullopt;
    if (__builtin_add_overflow(total, format.channels, &total)) return std::nullopt;
  }
  if (total < 1 || total > kMaxChannels) return std::nullopt;
  return total;
}

core::Result<void> NativePlan::validate(std::uint32_t session_rate, std::size_t inputs) const {
  if (generation < 1 || generation > static_cast<std::uint64_t>(INT64_MAX)) return refused();
  if (delivered_rate != session_rate || delivered_rate < 8000 || delivered_rate > 96000) return refused();
  if (routes.size() != inputs || routes.empty() || routes.size() > 8) return refused();
  if (devices.empty() || devices.size() > inputs) return refused();
  if (devices.front().uid != primary_uid) return refused();
  if (max_callback_frames < 1 || max_callback_frames > 4096) return refused();
  if (!distinct_uids(devices)) return refused();
  if (!native_validate::checked_layout(routes, devices, buffer_channels)) return refused();
  return {};
}

core::Result<void> NativeActive::validate(const NativePlan& plan) const {
  if (delivered_rate != plan.delivered_rate) return refused();
  if (aggregate_uid.has_value() != (plan.devices.size() > 1)) return refused();
  if (aggregate_uid && aggregate_uid->empty()) return refused();
  if (routes != plan.routes) return refused();
  if (observed_devices.size() != plan.devices.size()) return refused();
  for (std::size_t i = 0; i < observed_devices.size(); ++i)
    if (observed_devices[i].uid != plan.devices[i].uid) return refused();
  if (delivered_formats.empty()) return refused();
  std::vector<std::uint32_t> delivered_buffers;
  for (const auto& format : delivered_formats) {
    if (!format.usable() || format.sample_rate != static_cast<double>(delivered_rate)) return refused();
    const auto shape = format.buffers();
    delivered_buffers.insert(delivered_buffers.end(), shape.begin(), shape.end());
  }
  if (delivered_buffers != buffer_channels || buffer_channels != plan.buffer_channels) return refused();
  if (!native_validate::checked_layout(routes, observed_devices, buffer_channels)) return refused();
  if (advertised_callback_bound < 1 || advertised_callback_bound > plan.max_callback_frames) return refused();
  if (!drift_fits(drift, plan)) return refused();
  return {};
}

}  // namespace dravenil::session::recording::native
