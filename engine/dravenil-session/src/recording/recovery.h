#pragma once

// Finishing takes that ended without being sealed, from what actually reached
// the disk. For each unfinished take, every input keeps the longest prefix
// that all inputs hold completely (never less than the last checkpoint
// promised), sealed into sealed copies; cues beyond it become unavailable. A
// take without a single common frame is retired as a failed start, which must
// stay provably empty at every later open. Every disagreement between the
// database, the folders and the files is an error, never repaired silently;
// no file is ever deleted.

#include <cstdint>
#include <filesystem>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/recording_inspection.h"

namespace dravenil::session::db {
class Connection;
class Database;
}  // namespace dravenil::session::db

namespace dravenil::session::recording::recovery {

// At open, on the writable database, before recordings are attached: seals or
// retires every take in state prepared, recording or interrupted, and checks
// that every failed start is still empty. The first error ends recovery (takes
// already handled keep their new state) and must end the open.
core::Result<void> recover_open(const std::filesystem::path& package, db::Database& db);

// Whether every input of a failed (or failing) start is present, well formed
// and without a complete frame, with metadata that promises nothing and a
// recordings folder that holds nothing else. Inconsistencies are errors.
core::Result<bool> verify_zero_set(const std::filesystem::path& package, db::Connection& conn,
                                   const core::RecordingId& recording, std::uint32_t rate);

// Marks the take a failed start when it is unfinished and proven empty; true
// when it is (now) a failed start. A sealed or attached take is never retired.
core::Result<bool> retire_empty_start(const std::filesystem::path& package, db::Database& db,
                                      const core::RecordingId& recording);

// Whether a closed package holds an unfinished recording, through a read-only
// connection of its own; every failure answers unknown. Never run it on a
// package that is being recorded into.
core::RecordingInspection inspect(const std::filesystem::path& package);

}  // namespace dravenil::session::recording::recovery
