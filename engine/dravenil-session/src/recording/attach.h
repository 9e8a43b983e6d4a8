#pragma once

// A sealed take becomes part of the project: each input turns into a track
// with a participant of its own, in one transaction, so either every track of
// the take appears or none. Track ids are derived from the recording id and
// the input's position, so attaching again finds the same tracks; an attached
// take is only checked to still have all of them.

#include <filesystem>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::db {
class Database;
}

namespace dravenil::session::recording::attach {

// At open, after recovery: attaches every sealed take and checks every
// attached one, in rowid order; the first error is returned (and must end the
// open) and later takes are left as they are. May set the session rate.
core::Result<void> attach_all(const std::filesystem::path& package, db::Database& db);

// Attaches one take (sealed or attached) and gives its track ids in input
// order. A sealed take's files are checked against what was sealed first.
core::Result<std::vector<core::TrackId>> attach_one(const std::filesystem::path& package, db::Database& db,
                                                    const core::RecordingId& recording);

}  // namespace dravenil::session::recording::attach
