#pragma once

// Media classification at open: for every track, whether its audio can be used
// as it is, must be rebuilt from the original media, or is out of reach. Runs
// once per opening, after the database is writable and before the session
// exists; nothing else uses the package's cache meanwhile.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "db/track_row.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/units.h"
#include "media/imports.h"
#include "session/tracks.h"

namespace dravenil::session {
class Bundle;
namespace db {
class Database;
}
}  // namespace dravenil::session

namespace dravenil::session::classify {

// What a track shows while its media is a cloud placeholder.
inline constexpr std::string_view dataless_media_reason =
    "the original recording is in iCloud or your sync service and not on this Mac; download it, "
    "then reopen the session";

struct Classified {
  // One per row, in row order: ready with its cache, or offline with a reason
  // (and queued when a rebuild is scheduled for it).
  std::vector<Track> tracks;
  // The rebuilds to schedule once the session exists, in row order.
  std::vector<media::Rebuild> rebuilds;
};

// Finishes the media copies an earlier session left under their temporary name:
// an imported track whose media file is missing while its request's temporary
// copy is there gets the copy moved into place. A failed move stops with its error.
core::Result<void> recover_media(const Bundle& bundle, const std::vector<db::TrackRow>& rows);

// Deletes the cache entries of tracks that no longer exist (files named
// <uuid>.f32, .pyr or .json only; processed and temporary files are left
// alone). Gives the number of orphaned track ids removed; stops at the first
// failure.
core::Result<std::uint64_t> remove_orphan_caches(const Bundle& bundle, const std::vector<db::TrackRow>& rows);

// Decides each track's outcome; records the decoded facts of a ready track
// whose row has none. `dataless` holds package-relative paths of files whose
// data is not on this machine; such files are never read. SessionCorrupt when
// tracks exist without a project rate.
core::Result<Classified> classify(const Bundle& bundle, const std::set<std::filesystem::path>& dataless,
                                  db::Database& db, std::vector<db::TrackRow> rows,
                                  std::optional<core::SampleRate> rate);

}  // namespace dravenil::session::classify
