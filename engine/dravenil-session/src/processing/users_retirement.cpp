#include "processing/users_retirement.h"

#include <utility>

namespace dravenil::session::processing {

UsersRetirement::UsersRetirement(audio::CacheDir cache)
    : cache_(std::move(cache)), users_(dravenil::studio::CacheUsers::for_cache(cache_.folder())) {}

std::expected<bool, StudioError> UsersRetirement::retire_record(const core::StudioRecord& record) {
  auto reclaimed = users_.retire_record(cache_, record);
  if (!reclaimed) return std::unexpected(StudioError::from(reclaimed.error()));
  return *reclaimed;
}

}  // namespace dravenil::session::processing
