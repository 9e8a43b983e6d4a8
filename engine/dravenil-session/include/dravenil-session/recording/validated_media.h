#pragma once

// The check of a recorded track's media before it is trusted or rebuilt: the
// file must be its recording input's own source or sealed file inside the
// package, reached through no symbolic link, and (when asked) still hold the
// content that was sealed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-session/db/track_row.h"

namespace dravenil::session::recording {

namespace source {

// "recordings/<recording id>/source-<n>.caf", or "sealed-<n>.caf", relative to media/.
std::string relative(const core::RecordingId& recording, std::uint32_t ordinal, bool sealed);

// The file's path under `package`/media after checking that media/, its
// recordings folder, the take folder and the file are no symbolic links and the
// file is a regular file; IoError at the first path that fails.
core::Result<std::filesystem::path> owned(const std::filesystem::path& package,
                                          const core::RecordingId& recording, std::uint32_t ordinal,
                                          bool sealed);

// The content hash of the file, read once in 1 MiB chunks; IoError when it
// cannot be read.
core::Result<core::ContentHash> hash(const std::filesystem::path& path);

}  // namespace source

// Nothing to check without a recording membership. With one, `media` must be
// the input's source or sealed file (SessionCorrupt "recorded source path
// escapes membership"), owned as above, and with `expected` its content hash
// must match (MediaUnreadable "recorded source hash differs from sealed
// membership").
core::Result<void> validated_media(const std::filesystem::path& package,
                                   const std::optional<db::TrackOrigin>& membership,
                                   const std::filesystem::path& media,
                                   const std::optional<core::ContentHash>& expected);

}  // namespace dravenil::session::recording
