#pragma once

// A temporary cache folder and the processed caches the studio tests put in it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/sidecar.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_record.h"
#include "media_writer.h"

namespace dravenil::studio::testing {

using audio::testing::TempDir;

inline core::ContentHash filled_hash(std::uint8_t byte) {
  core::ContentHash::Bytes bytes{};
  bytes.fill(byte);
  return core::ContentHash(bytes);
}

inline core::TrackId track_id(unsigned n) {
  return core::TrackId::from_content_hash(filled_hash(static_cast<std::uint8_t>(n)));
}

inline audio::Sidecar sidecar_for(const core::TrackId& track, std::uint64_t frames) {
  audio::Sidecar sidecar;
  sidecar.track_id = track;
  sidecar.content_hash = filled_hash(0x5a);
  sidecar.session_rate = 48000;
  sidecar.source_rate = 44100;
  sidecar.resampled = true;
  sidecar.frames = frames;
  return sidecar;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The three files of a processed cache with `frames` zero samples.
inline void write_processed(const std::filesystem::path& folder, const core::ContentHash& key,
                            const audio::Sidecar& sidecar) {
  const audio::CacheDir cache(folder);
  const auto samples = cache.processed_path(sidecar.track_id, key);
  write_file(samples, std::string(sidecar.frames * 4, '\0'));
  auto json = samples;
  json.replace_extension("json");
  write_file(json, audio::sidecar::to_bytes(sidecar));
  write_file(cache.processed_pyramid_path(sidecar.track_id, key), "pyr");
}

inline core::StudioRecord record_of(const core::TrackId& track, const core::ContentHash& key, core::StudioStage stage,
                                    core::StudioCacheState state) {
  core::StudioRecord record;
  record.key = key;
  record.track_id = track;
  record.stage = stage;
  record.state = state;
  record.engine_identity = "unit-3/25A100";
  return record;
}

}  // namespace dravenil::studio::testing
