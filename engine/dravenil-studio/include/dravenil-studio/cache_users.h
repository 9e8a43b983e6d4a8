#pragma once

// Who reads which processed cache. Render tracks, the level analysis and the
// playback state read processed caches while the studio publishes newer ones;
// the files of a cache taken out of use may only go once nobody reads them.
// Every reader holds a User; retiring a cache marks it, and its files are
// deleted by whichever comes last: the retirement (when no user is left) or the
// drop of the last user.
//
// One registry exists per cache folder for the whole process, so every open
// session of the same project shares it. Lock order: counts before retired; the
// process-wide table of registries is never held with either. Files are deleted
// with counts held, so no user can appear between the decision and the deletion.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-studio/studio_error.h"

namespace dravenil::studio {

// Which cache a user reads.
struct CacheId {
  core::ContentHash key;
  core::TrackId track;

  friend bool operator==(const CacheId&, const CacheId&) = default;
};

}  // namespace dravenil::studio

template <>
struct std::hash<dravenil::studio::CacheId> {
  std::size_t operator()(const dravenil::studio::CacheId& id) const noexcept {
    return std::hash<dravenil::core::ContentHash>{}(id.key) ^
           (std::hash<dravenil::core::TrackId>{}(id.track) * 0x9e3779b97f4a7c15ull);
  }
};

namespace dravenil::studio {

class User;

class CacheUsers {
 public:
  struct Shared;

  // The registry of the cache folder at `folder` (links and relative parts
  // resolved; the path as given when that fails).
  static CacheUsers for_cache(const std::filesystem::path& folder);

  // A reader of `id` for as long as the User (or a copy of it) lives.
  User acquire(const CacheId& id) const;

  // Retires `record`'s cache, remembering the record: true when its files were
  // deleted now, false while a user still reads them.
  std::expected<bool, StudioError> retire_record(const audio::CacheDir& cache, const core::StudioRecord& record) const;
  std::expected<bool, StudioError> retire_inner(const audio::CacheDir& cache, const CacheId& id,
                                                std::optional<core::StudioRecord> record) const;
  // Deletes the cache's files when nobody reads it: the pyramid (a failure only
  // leaves it behind), then the samples and the sidecar; a missing file counts as
  // deleted, any other failure names its file and leaves the cache retired.
  std::expected<bool, StudioError> remove_if_reclaimable(const audio::CacheDir& cache, const CacheId& id) const;

  // Waits up to `timeout` for the last user of `id` to go; true when none is left.
  bool wait(const CacheId& id, std::chrono::milliseconds timeout) const;
  // Takes `id` out of retirement: its files stay when its last user goes.
  void revive(const CacheId& id) const;
  // The records of retired caches that are still read, in no particular order.
  std::vector<core::StudioRecord> retired_records() const;

  // Live users of `id` (for checks and tests).
  std::size_t users(const CacheId& id) const;

  friend bool operator==(const CacheUsers& a, const CacheUsers& b) { return a.shared_ == b.shared_; }

 private:
  explicit CacheUsers(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  friend class User;

  std::shared_ptr<Shared> shared_;
};

// One reader of one processed cache. Copying reads again; dropping the last
// reader of a retired cache deletes its files (failures leave them behind).
class User {
 public:
  User(const User& other);
  User(User&& other) noexcept;
  User& operator=(const User& other);
  User& operator=(User&& other) noexcept;
  ~User();

  const CacheId& id() const { return id_; }
  CacheUsers registry() const { return CacheUsers(shared_); }

 private:
  friend class CacheUsers;
  User(std::shared_ptr<CacheUsers::Shared> shared, CacheId id) : shared_(std::move(shared)), id_(id) {}
  void release() noexcept;

  std::shared_ptr<CacheUsers::Shared> shared_;
  CacheId id_;
};

}  // namespace dravenil::studio
