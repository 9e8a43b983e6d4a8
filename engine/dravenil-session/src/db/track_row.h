#pragma once

// A track's durable form: one row of `tracks`, and the requests that imported
// tracks (`import_requests`).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

namespace dravenil::session::db {

class Connection;

// What decoding the media found; present once it was decoded.
struct TrackDecoded {
  core::Frames frames;  // at the session rate
  bool resampled = false;
  bool downmixed = false;
  friend bool operator==(const TrackDecoded&, const TrackDecoded&) = default;
};

// The recording input a recorded track came from.
struct TrackOrigin {
  core::RecordingId recording_id;
  std::uint32_t ordinal = 0;  // 0 to 7
  core::Frames usable_frames;
  friend bool operator==(const TrackOrigin&, const TrackOrigin&) = default;
};

struct TrackRow {
  // Derived, never random: from the recording input for a recorded track, from
  // the content hash for any other. Loading enforces it.
  core::TrackId id;
  core::ContentHash content_hash;
  std::string name;
  // The media file in the project package; for a recorded track the source path
  // of its recording input.
  std::string media_file;
  core::RequestId import_request_id;
  core::SampleRate source_rate;
  std::optional<TrackDecoded> decoded;
  std::optional<core::ParticipantId> participant;
  std::optional<TrackOrigin> origin;

  // Appends the track after every other (its order is one more than the largest).
  std::expected<void, SqlError> insert(Connection& conn) const;

  // Every track in track order, or the first fault. Reads databases of version 5
  // and later, before they are migrated too.
  static core::Result<std::vector<TrackRow>> load_all(Connection& conn);

  friend bool operator==(const TrackRow&, const TrackRow&) = default;
};

}  // namespace dravenil::session::db
