#pragma once

// The steps that make an imported file a track of the open session, or undo
// that: claim (the track row, the import request, the session rate and the
// file moved into `media`), abandon (an import whose cache could not be built)
// and delete_row. All of them run under the core lock.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/uuid.h"

namespace dravenil::session {
class Core;
struct Open;
namespace db {
class Database;
}
}  // namespace dravenil::session

namespace dravenil::session::media::claim {

struct ClaimInput {
  core::RequestId request;
  std::filesystem::path source;
  // The copy in `media` under the request's temporary name.
  std::filesystem::path temp;
  std::string name;
  core::ContentHash content_hash;
  std::uint32_t source_rate = 0;
  // This import's reserved bytes: what a full disk reports as needed.
  std::uint64_t reserved = 0;
  // The add-files transcription operation the track joins.
  std::optional<core::Uuid> operation;
};

struct Claimed {
  core::TrackId track;
  std::filesystem::path media;
  // The session rate: what the track's cache is built at.
  std::uint32_t rate = 0;
};
struct Duplicate {
  core::TrackId track;
};
using ClaimOutcome = std::variant<Claimed, Duplicate>;

// Makes the track exist (or finds the track already holding this content) and
// publishes the snapshot with the new track decoding. The temporary copy is
// gone afterwards, moved into place or removed.
core::Result<ClaimOutcome> claim(Core& core, Open& open, const ClaimInput& input);

// Undoes the claim of an import that ended with `failure`: the file goes back
// to its temporary name, the row, the copy and the cache entry go, and the
// failure is kept for progress. When the undo itself fails the track stays,
// failed with both texts.
void abandon(Core& core, Open& open, const core::TrackId& track, const core::EngineError& failure);

// Deletes the track row in a transaction of its own (the session rate goes
// with the last track).
core::Result<void> delete_row(db::Database& db, const core::TrackId& track);

}  // namespace dravenil::session::media::claim
