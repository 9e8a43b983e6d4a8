#pragma once

// Retirement of processed caches through the process-wide registry of their
// readers: a retired cache's files go at once when nobody reads it, else when
// its last reader (a render, the level analysis, the playback state) lets go.

#include <expected>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-studio/cache_users.h"
#include "processing/cache_retirement.h"

namespace dravenil::session::processing {

class UsersRetirement : public CacheRetirement {
 public:
  // The registry of `cache`'s folder, shared with every session of the project.
  explicit UsersRetirement(audio::CacheDir cache);

  std::expected<bool, StudioError> retire_record(const core::StudioRecord& record) override;

  const dravenil::studio::CacheUsers& users() const { return users_; }

 private:
  audio::CacheDir cache_;
  dravenil::studio::CacheUsers users_;
};

}  // namespace dravenil::session::processing
