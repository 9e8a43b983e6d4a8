#pragma once

// Fixed ids and hashes for the cache tests.

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"

namespace dravenil::audio::testing {

inline core::TrackId track_id(std::uint8_t seed = 1) {
  core::Uuid::Bytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed * 16 + i);
  return core::TrackId(core::Uuid(bytes));
}

inline core::ContentHash content_hash(std::uint8_t seed = 1) {
  core::ContentHash::Bytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
  return core::ContentHash(bytes);
}

}  // namespace dravenil::audio::testing
