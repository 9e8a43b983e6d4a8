#include "db/speaker_writes.h"

#include "db/connection.h"
#include "db/statement.h"
#include "dravenil-core/transcript/speakers/speaker_activity.h"
#include "dravenil-core/try.h"
#include "stored_values.h"

namespace dravenil::session::db::speaker_writes {

std::expected<void, SqlError> insert_run(Connection& conn, const core::transcript::speakers::StoredRun& run,
                                         const core::transcript::speakers::SpeakerActivity& activity) {
  auto insert = DRAVENIL_TRY(Statement::prepare(
      conn,
      "INSERT INTO speaker_runs (id, track_id, content_hash, cache_format_version, session_rate, frames, "
      "resampled, downmixed, profile, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
  insert.bind(1, run.id.to_string())
      .bind(2, run.track_id.to_string())
      .bind(3, run.content_hash.to_string())
      .bind(4, run.cache_format_version)
      .bind(5, run.session_rate.value)
      .bind(6, stored_frames(run.frames))
      .bind(7, run.resampled)
      .bind(8, run.downmixed)
      .bind(9, run.profile)
      .bind(10, run.created_at);
  DRAVENIL_TRY(insert.run());

  // One statement serves every activity row: re-bound and run again.
  auto cells = DRAVENIL_TRY(
      Statement::prepare(conn,
                         "INSERT INTO speaker_activity (run_id, ordinal, first_cell, cell_count, active_slot_mask) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)"));
  cells.bind(1, run.id.to_string());
  std::uint64_t ordinal = 0;
  for (const auto& cell : activity.runs()) {
    cells.reset();
    cells.bind(2, stored_u64(ordinal++))
        .bind(3, stored_u64(cell.first_cell))
        .bind(4, stored_u64(cell.cell_count))
        .bind(5, cell.slots.bits);
    DRAVENIL_TRY(cells.run());
  }
  return {};
}

std::expected<void, SqlError> insert_bindings(
    Connection& conn, const core::SpeakerRunId& run,
    std::span<const std::pair<core::SpeakerSlot, std::optional<core::ParticipantId>>> bindings) {
  if (bindings.empty()) return {};
  auto insert = DRAVENIL_TRY(
      Statement::prepare(conn, "INSERT INTO speaker_bindings (run_id, slot, participant_id) VALUES (?1, ?2, ?3)"));
  insert.bind(1, run.to_string());
  for (const auto& [slot, participant] : bindings) {
    insert.reset();
    insert.bind(2, slot.value());
    if (participant) {
      insert.bind(3, participant->to_string());
    } else {
      insert.bind_null(3);
    }
    DRAVENIL_TRY(insert.run());
  }
  return {};
}

std::expected<void, SqlError> set_current_run(Connection& conn, const core::TrackId& track,
                                              const core::SpeakerRunId& run) {
  auto update = DRAVENIL_TRY(Statement::prepare(conn, "UPDATE tracks SET current_speaker_run = ?1 WHERE id = ?2"));
  update.bind(1, run.to_string()).bind(2, track.to_string());
  return update.run();
}

std::expected<void, SqlError> delete_bindings(Connection& conn,
                                              std::span<const core::transcript::speakers::RunSlot> pairs) {
  if (pairs.empty()) return {};
  auto remove = DRAVENIL_TRY(Statement::prepare(conn, "DELETE FROM speaker_bindings WHERE run_id = ?1 AND slot = ?2"));
  for (const auto& [run, slot] : pairs) {
    remove.reset();
    remove.bind(1, run.to_string()).bind(2, slot.value());
    DRAVENIL_TRY(remove.run());
  }
  return {};
}

}  // namespace dravenil::session::db::speaker_writes
