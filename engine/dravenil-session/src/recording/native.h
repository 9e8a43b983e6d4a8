#pragma once

// How a take is captured through the platform's multi-device path: the plan the
// capture layer binds before it starts (which device channel feeds which input,
// how the capture callback's buffers are laid out, at what rate) and the
// arrangement it reports once capture runs. Both are checked before they are
// stored with the recording; see native_validate.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/json.h"

namespace dravenil::session::recording::native {

// One stream format, as the platform's audio system describes it.
struct NativeFormat {
  std::uint32_t channels = 0;
  double sample_rate = 0.0;
  std::uint32_t format_id = 0;
  std::uint32_t flags = 0;
  std::uint32_t bits_per_channel = 0;
  std::uint32_t bytes_per_packet = 0;
  std::uint32_t frames_per_packet = 0;
  std::uint32_t bytes_per_frame = 0;

  static constexpr std::uint32_t kLinearPcm = 0x6C70636D;  // 'lpcm'
  static constexpr std::uint32_t kFloat = 1;
  static constexpr std::uint32_t kBigEndian = 2;
  static constexpr std::uint32_t kPacked = 8;
  static constexpr std::uint32_t kNonInterleaved = 32;

  // Packed native-endian 32-bit float linear PCM, one frame per packet, 1 to 64
  // channels, consistent byte counts and a positive finite rate.
  bool usable() const;
  // The channel count of each buffer the format delivers: one buffer per
  // channel when non-interleaved, else one buffer of all of them.
  std::vector<std::uint32_t> buffers() const;

  friend bool operator==(const NativeFormat&, const NativeFormat&) = default;
};

struct NativeDevice {
  std::string uid;
  double nominal_rate = 0.0;
  // One per input stream, in stream order.
  std::vector<NativeFormat> virtual_formats;
  std::uint32_t latency_frames = 0;
  std::uint32_t safety_offset_frames = 0;

  // The device's input channels over all its streams (1 to 64), or nothing
  // when the device is not usable.
  std::optional<std::uint32_t> channels() const;

  friend bool operator==(const NativeDevice&, const NativeDevice&) = default;
};

struct NativeRoute {
  std::string device_uid;
  // Counted from 0 over all the device's streams.
  std::uint32_t channel = 0;
  // The capture callback's buffer that carries it, and the channel in it.
  std::uint32_t buffer = 0;
  std::uint32_t buffer_channel = 0;

  friend bool operator==(const NativeRoute&, const NativeRoute&) = default;
};

struct NativePlan {
  std::uint64_t generation = 0;
  std::uint32_t delivered_rate = 0;
  // The clock reference: the first of `devices`.
  std::string primary_uid;
  // One per recorded input, in input order.
  std::vector<NativeRoute> routes;
  std::vector<NativeDevice> devices;
  std::vector<std::uint32_t> buffer_channels;
  std::uint32_t max_callback_frames = 0;

  // InvalidRange unless the plan fits a recording of `inputs` inputs at
  // `session_rate` and is consistent in itself.
  core::Result<void> validate(std::uint32_t session_rate, std::size_t inputs) const;

  friend bool operator==(const NativePlan&, const NativePlan&) = default;
};

struct NativeDrift {
  std::string device_uid;
  bool enabled = false;

  friend bool operator==(const NativeDrift&, const NativeDrift&) = default;
};

struct NativeActive {
  std::uint32_t delivered_rate = 0;
  // The combined device; absent for a single device.
  std::optional<std::string> aggregate_uid;
  std::vector<NativeRoute> routes;
  // In the plan's device order.
  std::vector<NativeDevice> observed_devices;
  // In buffer order.
  std::vector<NativeFormat> delivered_formats;
  std::vector<std::uint32_t> buffer_channels;
  std::vector<NativeDrift> drift;
  std::uint32_t advertised_callback_bound = 0;

  // InvalidRange unless the running capture delivers what `plan` planned.
  core::Result<void> validate(const NativePlan& plan) const;

  friend bool operator==(const NativeActive&, const NativeActive&) = default;
};

// Stored in `recording_native` as compact JSON objects with the field names as
// keys, in declaration order.
void to_json(core::json::Value& out, const NativeFormat& value);
void to_json(core::json::Value& out, const NativeDevice& value);
void to_json(core::json::Value& out, const NativeRoute& value);
void to_json(core::json::Value& out, const NativePlan& value);
void to_json(core::json::Value& out, const NativeDrift& value);
void to_json(core::json::Value& out, const NativeActive& value);
core::json::Result<NativeFormat> from_json(const core::json::Node& node, std::type_identity<NativeFormat>);
core::json::Result<NativeDevice> from_json(const core::json::Node& node, std::type_identity<NativeDevice>);
core::json::Result<NativeRoute> from_json(const core::json::Node& node, std::type_identity<NativeRoute>);
core::json::Result<NativePlan> from_json(const core::json::Node& node, std::type_identity<NativePlan>);
core::json::Result<NativeDrift> from_json(const core::json::Node& node, std::type_identity<NativeDrift>);
core::json::Result<NativeActive> from_json(const core::json::Node& node, std::type_identity<NativeActive>);

}  // namespace dravenil::session::recording::native
