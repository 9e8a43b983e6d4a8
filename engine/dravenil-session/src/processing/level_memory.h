#pragma once

// The loudness readings the live studio has already made, per session, keyed
// by track, processed-cache key and lane layout, so a level set that comes back
// to an arrangement it measured before does not measure it again. Readings have
// no age limit: they go only when a newer reading replaces them or when the
// level set in force no longer names them (retain). Readers get their own share
// of a reading, which stays valid after the memory drops it.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-studio/level.h"

namespace dravenil::session::processing::live {

struct ReadingKey {
  core::TrackId track;
  core::ContentHash key;
  // The voice's spans digest; absent (the whole track) matches only absent.
  std::optional<core::ContentHash> spans;

  friend bool operator==(const ReadingKey&, const ReadingKey&) = default;
  friend auto operator<=>(const ReadingKey& a, const ReadingKey& b) {
    return std::tie(a.track, a.key, a.spans) <=> std::tie(b.track, b.key, b.spans);
  }
};

class Memory {
 public:
  using Reading = std::shared_ptr<const studio::level::TrackLoudness>;

  // Stores the reading, replacing one stored under the same key.
  void keep_reading(const ReadingKey& key, Reading reading);
  // Drops every reading whose key is not listed.
  void retain(std::span<const ReadingKey> keys);
  Reading reading(const ReadingKey& key) const;

 private:
  mutable std::mutex mutex_;
  std::map<ReadingKey, Reading> readings_;
};

}  // namespace dravenil::session::processing::live
