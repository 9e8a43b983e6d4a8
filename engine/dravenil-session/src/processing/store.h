#pragma once

// The studio store: the part of an open project's core state that remembers the
// studio switches and the records of the processed caches that studio jobs made.
// The records and switches mirror the project database (`processed_caches` and
// three columns of the project row) and change only through commit(), so memory
// never runs ahead of what is stored. Every function here runs under the core
// lock, held by the caller.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-core/studio_settings.h"
#include "dravenil-core/studio_snapshot.h"
#include "dravenil-studio/cache_key.h"
#include "processing/studio_error.h"

namespace dravenil::session::db {
class Database;
}

namespace dravenil::session::processing {
class CacheRetirement;
}

namespace dravenil::session::processing::store {

struct Store {
  // Exactly the rows of `processed_caches`, in their stored order.
  std::vector<core::StudioRecord> records;
  // Records taken out of the table whose cache files still wait to be deleted.
  std::vector<core::StudioRecord> retired;
  // The studio engine serving this session, as the open facts gave it; none when
  // this machine has no studio engine.
  std::optional<std::string> engine_identity;
  core::StudioSettings switches;
  // The balance between voices the effective level processing was made with.
  std::optional<core::ContentHash> balance_id;
  // The lane partition the effective level processing was made for.
  std::optional<core::ContentHash> lanes_identity;
  // The voices the balance id was derived from.
  std::vector<dravenil::studio::BalanceInput> balance_inputs;
  // Free bytes on the package's volume as the last apply reported them.
  std::uint64_t available_capacity = 0;

  friend bool operator==(const Store&, const Store&) = default;
};

// Writes the switches and the whole record list in one transaction; only after
// it committed do they replace the store's. A failed write changes nothing and
// follows the database failure rule (full disk: InsufficientDiskSpace 4096/0,
// else IoError with the database path).
core::Result<void> commit(Store& store, db::Database& db, std::vector<core::StudioRecord> records,
                          const core::StudioSettings& switches);

// Takes the effective processed records out of the table (level processing must
// be redone): the balance and lanes identities go with them, the records join the
// retired list and retired caches are collected. A failed commit changes nothing.
core::Result<void> drop_effective(Store& store, db::Database& db, CacheRetirement& caches);

// Asks for the files of every retired record to be deleted, in order; a record
// whose cache is still read stays for a later collection. An error stops the walk,
// leaves the retired list as it was and is returned through dsp().
core::Result<void> collect_retired(Store& store, CacheRetirement& caches);

// The studio part of a published snapshot before live job state is added: the
// switches, and per track (in the given track order) its effective record's key,
// balance and figures, published, or waiting without one. `lane_partition` is the
// id of the transcript's current lane partition.
core::StudioSnapshot projection(const Store& store, std::span<const core::TrackId> tracks,
                                const std::optional<core::ContentHash>& lane_partition);

// True when levels are on, there are tracks, and the first track (in track order)
// with an effective record finds no lanes identity, or another one than the
// current lane partition's.
bool levels_updating(const Store& store, std::span<const core::TrackId> tracks,
                     const std::optional<core::ContentHash>& lane_partition);

// A record's stored findings and figures as the snapshot shows them.
core::StudioResultFigures figures(const core::StudioRecord& record);

// A studio error as the engine reports it: a file-system failure at a path is
// IoError, anything else RenderFailed with the error's text.
core::EngineError dsp(const StudioError& error);

// The track's effective record: the first processed, effective record of it.
const core::StudioRecord* effective_record(std::span<const core::StudioRecord> records, const core::TrackId& track);

// The records without those of `track` whose key is `key`, order kept.
std::vector<core::StudioRecord> without_reusable(std::span<const core::StudioRecord> records,
                                                 const core::TrackId& track, const core::ContentHash& key);

// The first (track, key) pair of `track`.
const std::pair<core::TrackId, core::ContentHash>* entry_of(
    std::span<const std::pair<core::TrackId, core::ContentHash>> entries, const core::TrackId& track);

}  // namespace dravenil::session::processing::store
