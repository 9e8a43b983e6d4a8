#pragma once

// The studio store of a project being opened. Decides which stored processed-
// cache records still describe the project as it is now (the same audio, the
// same switches, the same engine, the same balance between voices, valid
// files), rewrites the table to those, deletes processed files no record names,
// sweeps stale loudness sidecars, and answers the store the open installs.
//
// Runs once per open on the opening thread, after the tracks, the history and
// the transcript were loaded and before any studio helper thread starts.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/lane.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-core/studio_settings.h"
#include "dravenil-core/units.h"
#include "processing/input.h"
#include "processing/store.h"

namespace dravenil::session {
class Tracks;
struct OpenFacts;
}  // namespace dravenil::session

namespace dravenil::session::db {
class Connection;
class Database;
}  // namespace dravenil::session::db

namespace dravenil::session::processing::recovery {

// The session's speaker-lane partition as recovery reads it: its id and each
// track's lanes.
struct Lanes {
  std::optional<core::ContentHash> id;
  std::vector<core::TrackLanes> tracks;

  // The track has two or more lanes.
  bool splits(const core::TrackId& track) const;
  bool splits_any() const;
};

// Removes what interrupted processed-cache writers left in the cache folder of
// the package at `package`; a failure is IoError for the cache folder with the
// failure's text.
core::Result<void> clear_temporary(const std::filesystem::path& package);

// The studio rows as the project stores them: the switches and the
// processed-cache records.
struct StoredRows {
  core::StudioSettings switches;
  std::vector<core::StudioRecord> records;
};

// Both through `conn`, failing as db::studio::settings and records do.
core::Result<StoredRows> read_rows(db::Connection& conn);

// The studio store of the opened project at `package`, from its stored rows
// (the open reads them before the database is made writable; nothing it does
// until here writes them). Fails the open on a database error, without a
// studio engine identity (EngineUnavailable, apple, unsupported_on_this_mac),
// on a key or balance error, when a cleaned cache cannot be opened or a voice
// cannot be measured, and when the cache folder or an orphaned file in it
// cannot be listed or deleted. A stale or unusable record is never an error:
// it is dropped.
core::Result<store::Store> load(const std::filesystem::path& package, db::Database& db, StoredRows rows,
                                const Tracks& tracks, std::optional<core::SampleRate> rate, const OpenFacts& facts,
                                const Lanes& lanes);

}  // namespace dravenil::session::processing::recovery

namespace dravenil::session::processing::stale {

struct KeptAtOpen {
  std::vector<core::StudioRecord> records;
  core::ContentHash balance;
};

// With levels on, a levels result whose keys no longer match only because the
// speaker lanes changed is kept, so the project plays its processed audio until
// the lanes are rebuilt: every input's track has exactly one effective processed
// record, all of one balance, made by this engine, with valid files (and, with
// clean-up on, a current cleaned record each). Nothing otherwise.
std::optional<KeptAtOpen> kept_at_open(const std::filesystem::path& cache_folder,
                                       std::span<const core::StudioRecord> records,
                                       std::span<const store::Input> inputs, const core::StudioSettings& switches,
                                       const std::string& engine_identity, bool lanes_split);

}  // namespace dravenil::session::processing::stale
