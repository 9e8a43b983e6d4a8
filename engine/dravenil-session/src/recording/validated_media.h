#pragma once

// The check of a recorded track's media before it is trusted or rebuilt: the
// file must be its recording input's own source or sealed file inside the
// package, reached through no symbolic link, and (when asked) still hold the
// content that was sealed.

#include <filesystem>
#include <optional>

#include "db/track_row.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "recording/source.h"

namespace dravenil::session::recording {

// Nothing to check without a recording membership. With one, `media` must be
// the input's source or sealed file (SessionCorrupt "recorded source path
// escapes membership"; a path that climbs with ".." never qualifies), owned as
// source::owned checks, and with `expected` its content hash must match
// (MediaUnreadable "recorded source hash differs from sealed membership").
core::Result<void> validated_media(const std::filesystem::path& package,
                                   const std::optional<db::TrackOrigin>& membership, const std::filesystem::path& media,
                                   const std::optional<core::ContentHash>& expected);

}  // namespace dravenil::session::recording
