#pragma once

// Tracks and processed-cache records for the studio tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "db/connection.h"
#include "db/track_row.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-core/studio_settings.h"

namespace dravenil::session::testing {

// Cleaning alone and levels alone, at the default amount.
inline const core::StudioSettings kCleanup{true, core::CleanupAmount::medium, false};
inline const core::StudioSettings kLevels{false, core::CleanupAmount::medium, true};

inline core::ContentHash filled_hash(std::uint8_t fill) {
  core::ContentHash::Bytes bytes{};
  bytes.fill(fill);
  return core::ContentHash(bytes);
}

// The track made from media whose content hash is filled with `fill`.
inline core::TrackId studio_track(std::uint8_t fill) { return core::TrackId::from_content_hash(filled_hash(fill)); }

// Inserts the track row of studio_track(fill) (the records' foreign key needs it).
inline void insert_studio_track(db::Connection& conn, std::uint8_t fill) {
  const auto hash = filled_hash(fill);
  const db::TrackRow row{core::TrackId::from_content_hash(hash),
                         hash,
                         "Voice " + std::to_string(fill),
                         hash.to_string() + ".wav",
                         *core::RequestId::parse("40000000-0000-4000-8000-0000000000" +
                                                 std::string(fill < 16 ? "0" : "") + fmt::format("{:x}", fill)),
                         core::SampleRate{48000},
                         db::TrackDecoded{core::Frames{48000}, false, false},
                         std::nullopt,
                         std::nullopt};
  auto done = row.insert(conn);
  ASSERT_TRUE(done.has_value()) << done.error().message;
}

inline core::StudioRecord studio_record(std::uint8_t track, core::StudioStage stage, core::StudioCacheState state,
                                        std::uint8_t key, std::uint64_t generation = 1) {
  core::StudioRecord record;
  record.key = filled_hash(key);
  record.track_id = studio_track(track);
  record.stage = stage;
  record.state = state;
  record.findings = core::StudioFindings{50.0, core::RoomNoise::found};
  record.figures.pause_before_dbfs = -60.0;
  record.figures.pause_after_dbfs = -66.0;
  record.figures.lift_db = 2.0;
  record.engine_identity = "voice-isolation 1";
  record.job_generation = generation;
  return record;
}

inline core::StudioRecord effective_processed(std::uint8_t track, std::uint8_t key) {
  return studio_record(track, core::StudioStage::processed, core::StudioCacheState::effective, key);
}

}  // namespace dravenil::session::testing
