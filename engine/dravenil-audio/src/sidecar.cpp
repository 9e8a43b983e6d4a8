#include "dravenil-audio/sidecar.h"

#include <nlohmann/json.hpp>

#include "dravenil-core/json.h"

namespace dravenil::audio::sidecar {

namespace json = core::json;

namespace {

SidecarParse malformed(const json::Error& error) { return SidecarParse{SidecarParse::Malformed{error.to_string()}}; }

}  // namespace

SidecarParse parse(std::string_view bytes) {
  auto document = json::parse(bytes);
  if (!document) return malformed(document.error());
  const json::Node root = document->root();
  if (!root.is_object()) return malformed(root.invalid_type("struct Sidecar"));

  {
    json::ObjectReader probe(root, "struct VersionProbe");
    const auto version = probe.get<std::uint32_t>("format_version");
    if (auto e = probe.finish()) return malformed(*e);
    if (*version != cache_format_version) return SidecarParse{SidecarParse::OtherVersion{*version}};
  }

  json::ObjectReader r(root, "struct Sidecar", json::ObjectReader::Unknown::refuse);
  auto format_version = r.get<std::uint32_t>("format_version");
  auto track_id = r.get<core::TrackId>("track_id");
  auto content_hash = r.get<core::ContentHash>("content_hash");
  auto session_rate = r.get<std::uint32_t>("session_rate");
  auto source_rate = r.get<std::uint32_t>("source_rate");
  auto resampled = r.get<bool>("resampled");
  auto downmixed = r.get<bool>("downmixed");
  auto frames = r.get<std::uint64_t>("frames");
  if (auto e = r.finish()) return malformed(*e);
  return SidecarParse{SidecarParse::Parsed{Sidecar{*format_version, *track_id, *content_hash, *session_rate,
                                                   *source_rate, *resampled, *downmixed, *frames}}};
}

std::string to_bytes(const Sidecar& sidecar) {
  json::Value value;
  json::ObjectWriter(value)
      .field("format_version", sidecar.format_version)
      .field("track_id", sidecar.track_id)
      .field("content_hash", sidecar.content_hash)
      .field("session_rate", sidecar.session_rate)
      .field("source_rate", sidecar.source_rate)
      .field("resampled", sidecar.resampled)
      .field("downmixed", sidecar.downmixed)
      .field("frames", sidecar.frames);
  return value.dump(2);
}

}  // namespace dravenil::audio::sidecar
