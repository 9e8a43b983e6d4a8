#include "recording/native.h"

namespace dravenil::session::recording::native {

namespace json = core::json;

void to_json(json::Value& out, const NativeFormat& value) {
  json::ObjectWriter w(out);
  w.field("channels", value.channels);
  w.field("sample_rate", value.sample_rate);
  w.field("format_id", value.format_id);
  w.field("flags", value.flags);
  w.field("bits_per_channel", value.bits_per_channel);
  w.field("bytes_per_packet", value.bytes_per_packet);
  w.field("frames_per_packet", value.frames_per_packet);
  w.field("bytes_per_frame", value.bytes_per_frame);
}

json::Result<NativeFormat> from_json(const json::Node& node, std::type_identity<NativeFormat>) {
  json::ObjectReader r(node, "NativeFormat");
  auto channels = r.get<std::uint32_t>("channels");
  auto sample_rate = r.get<double>("sample_rate");
  auto format_id = r.get<std::uint32_t>("format_id");
  auto flags = r.get<std::uint32_t>("flags");
  auto bits = r.get<std::uint32_t>("bits_per_channel");
  auto packet_bytes = r.get<std::uint32_t>("bytes_per_packet");
  auto packet_frames = r.get<std::uint32_t>("frames_per_packet");
  auto frame_bytes = r.get<std::uint32_t>("bytes_per_frame");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return NativeFormat{*channels, *sample_rate, *format_id, *flags, *bits, *packet_bytes, *packet_frames, *frame_bytes};
}

void to_json(json::Value& out, const NativeDevice& value) {
  json::ObjectWriter w(out);
  w.field("uid", value.uid);
  w.field("nominal_rate", value.nominal_rate);
  w.field("virtual_formats", value.virtual_formats);
  w.field("latency_frames", value.latency_frames);
  w.field("safety_offset_frames", value.safety_offset_frames);
}

json::Result<NativeDevice> from_json(const json::Node& node, std::type_identity<NativeDevice>) {
  json::ObjectReader r(node, "NativeDevice");
  auto uid = r.get<std::string>("uid");
  auto nominal_rate = r.get<double>("nominal_rate");
  auto formats = r.get<std::vector<NativeFormat>>("virtual_formats");
  auto latency = r.get<std::uint32_t>("latency_frames");
  auto safety = r.get<std::uint32_t>("safety_offset_frames");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return NativeDevice{std::move(*uid), *nominal_rate, std::move(*formats), *latency, *safety};
}

void to_json(json::Value& out, const NativeRoute& value) {
  json::ObjectWriter w(out);
  w.field("device_uid", value.device_uid);
  w.field("channel", value.channel);
  w.field("buffer", value.buffer);
  w.field("buffer_channel", value.buffer_channel);
}

json::Result<NativeRoute> from_json(const json::Node& node, std::type_identity<NativeRoute>) {
  json::ObjectReader r(node, "NativeRoute");
  auto device = r.get<std::string>("device_uid");
  auto channel = r.get<std::uint32_t>("channel");
  auto buffer = r.get<std::uint32_t>("buffer");
  auto buffer_channel = r.get<std::uint32_t>("buffer_channel");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return NativeRoute{std::move(*device), *channel, *buffer, *buffer_channel};
}

void to_json(json::Value& out, const NativePlan& value) {
  json::ObjectWriter w(out);
  w.field("generation", value.generation);
  w.field("delivered_rate", value.delivered_rate);
  w.field("primary_uid", value.primary_uid);
  w.field("routes", value.routes);
  w.field("devices", value.devices);
  w.field("buffer_channels", value.buffer_channels);
  w.field("max_callback_frames", value.max_callback_frames);
}

json::Result<NativePlan> from_json(const json::Node& node, std::type_identity<NativePlan>) {
  json::ObjectReader r(node, "NativePlan");
  auto generation = r.get<std::uint64_t>("generation");
  auto rate = r.get<std::uint32_t>("delivered_rate");
  auto primary = r.get<std::string>("primary_uid");
  auto routes = r.get<std::vector<NativeRoute>>("routes");
  auto devices = r.get<std::vector<NativeDevice>>("devices");
  auto buffers = r.get<std::vector<std::uint32_t>>("buffer_channels");
  auto frames = r.get<std::uint32_t>("max_callback_frames");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return NativePlan{*generation,         *rate,  std::move(*primary), std::move(*routes), std::move(*devices),
                    std::move(*buffers), *frames};
}

void to_json(json::Value& out, const NativeDrift& value) {
  json::ObjectWriter w(out);
  w.field("device_uid", value.device_uid);
  w.field("enabled", value.enabled);
}

json::Result<NativeDrift> from_json(const json::Node& node, std::type_identity<NativeDrift>) {
  json::ObjectReader r(node, "NativeDrift");
  auto device = r.get<std::string>("device_uid");
  auto enabled = r.get<bool>("enabled");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return NativeDrift{std::move(*device), *enabled};
}

void to_json(json::Value& out, const NativeActive& value) {
  json::ObjectWriter w(out);
  w.field("delivered_rate", value.delivered_rate);
  w.field("aggregate_uid", value.aggregate_uid);
  w.field("routes", value.routes);
  w.field("observed_devices", value.observed_devices);
  w.field("delivered_formats", value.delivered_formats);
  w.field("buffer_channels", value.buffer_channels);
  w.field("drift", value.drift);
  w.field("advertised_callback_bound", value.advertised_callback_bound);
}

json::Result<NativeActive> from_json(const json::Node& node, std::type_identity<NativeActive>) {
  json::ObjectReader r(node, "NativeActive");
  auto rate = r.get<std::uint32_t>("delivered_rate");
  auto aggregate = r.get<std::optional<std::string>>("aggregate_uid");
  auto routes = r.get<std::vector<NativeRoute>>("routes");
  auto devices = r.get<std::vector<NativeDevice>>("observed_devices");
  auto formats = r.get<std::vector<NativeFormat>>("delivered_formats");
  auto buffers = r.get<std::vector<std::uint32_t>>("buffer_channels");
  auto drift = r.get<std::vector<NativeDrift>>("drift");
  auto bound = r.get<std::uint32_t>("advertised_callback_bound");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return NativeActive{*rate,
                      std::move(*aggregate),
                      std::move(*routes),
                      std::move(*devices),
                      std::move(*formats),
                      std::move(*buffers),
                      std::move(*drift),
                      *bound};
}

}  // namespace dravenil::session::recording::native
