#include "db/speakers.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::speakers {

namespace {

core::EngineError unreadable(std::string_view table, const SqlError& error) {
  return corrupt(fmt::format("{} does not read back: {}", table, error.message));
}

// Reads every column of a row first, so that a mistyped column is reported as
// unreadable before any value is checked.
template <class T>
bool take(std::expected<T, SqlError>&& read, T& into, std::optional<SqlError>& failed) {
  if (failed) return false;
  if (!read) {
    failed = std::move(read.error());
    return false;
  }
  into = std::move(*read);
  return true;
}

using ActivityByRun = std::unordered_map<core::SpeakerRunId, std::vector<core::transcript::speakers::ActivityRun>>;

core::Result<ActivityByRun> load_activity(Connection& conn) {
  constexpr std::string_view table = "speaker_activity";
  auto query = Statement::prepare(
      conn, "SELECT run_id, first_cell, cell_count, active_slot_mask FROM speaker_activity ORDER BY run_id, ordinal");
  if (!query) return std::unexpected(unreadable(table, query.error()));
  ActivityByRun activity;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(unreadable(table, row.error()));
    if (!*row) break;
    std::string run_text;
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::int64_t mask = 0;
    std::optional<SqlError> failed;
    take(query->read_text(0), run_text, failed);
    take(query->read_int64(1), first, failed);
    take(query->read_int64(2), count, failed);
    take(query->read_int64(3), mask, failed);
    if (failed) return std::unexpected(unreadable(table, *failed));

    const auto run = DRAVENIL_TRY(columns::uuid(run_text, "speaker_activity.run_id"));
    if (mask < 0 || mask > 255) return std::unexpected(corrupt("speaker_activity.active_slot_mask is out of range"));
    auto& runs = activity[core::SpeakerRunId(run)];
    if (first < 0) return std::unexpected(corrupt("speaker_activity.first_cell is negative"));
    if (count < 0) return std::unexpected(corrupt("speaker_activity.cell_count is negative"));
    runs.push_back(
        core::transcript::speakers::ActivityRun{static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(count),
                                                core::transcript::speakers::SlotSet{static_cast<std::uint8_t>(mask)}});
  }
  return activity;
}

core::Result<std::vector<StoredRun>> load_runs(Connection& conn) {
  constexpr std::string_view table = "speaker_runs";
  auto query = Statement::prepare(
      conn,
      "SELECT id, track_id, content_hash, cache_format_version, session_rate, frames, resampled, downmixed, "
      "profile, created_at FROM speaker_runs ORDER BY rowid");
  if (!query) return std::unexpected(unreadable(table, query.error()));
  std::vector<StoredRun> runs;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(unreadable(table, row.error()));
    if (!*row) break;
    std::string id_text;
    std::string track_text;
    std::string hash_text;
    std::int64_t version = 0;
    std::int64_t rate = 0;
    std::int64_t frames = 0;
    bool resampled = false;
    bool downmixed = false;
    std::string profile;
    std::int64_t created_at = 0;
    std::optional<SqlError> failed;
    take(query->read_text(0), id_text, failed);
    take(query->read_text(1), track_text, failed);
    take(query->read_text(2), hash_text, failed);
    take(query->read_int64(3), version, failed);
    take(query->read_int64(4), rate, failed);
    take(query->read_int64(5), frames, failed);
    take(query->read_bool(6), resampled, failed);
    take(query->read_bool(7), downmixed, failed);
    take(query->read_text(8), profile, failed);
    take(query->read_int64(9), created_at, failed);
    if (failed) return std::unexpected(unreadable(table, *failed));

    if (version < 0 || version > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(corrupt("speaker_runs.cache_format_version is out of range"));
    }
    const auto id = DRAVENIL_TRY(columns::uuid(id_text, "speaker_runs.id"));
    const auto track = DRAVENIL_TRY(columns::uuid(track_text, "speaker_runs.track_id"));
    const auto hash = DRAVENIL_TRY(columns::content_hash(hash_text));
    const auto session_rate = DRAVENIL_TRY(columns::rate(rate, "speaker_runs.session_rate"));
    const auto length = DRAVENIL_TRY(columns::frames(frames, "speaker_runs.frames"));
    runs.push_back(StoredRun{core::SpeakerRunId(id), core::TrackId(track), hash, static_cast<std::uint32_t>(version),
                             session_rate, length, resampled, downmixed, std::move(profile), created_at});
  }
  return runs;
}

}  // namespace

core::Result<LoadedSpeakers> load_speakers(Connection& conn) {
  auto activity = DRAVENIL_TRY(load_activity(conn));
  auto runs = DRAVENIL_TRY(load_runs(conn));

  LoadedSpeakers loaded;
  loaded.runs.reserve(runs.size());
  for (auto& run : runs) {
    // The rate codec already refused a rate of 0; a run of no frames covers no cell.
    if (run.frames.value == 0) return std::unexpected(corrupt("speaker_runs.frames is empty"));
    std::vector<core::transcript::speakers::ActivityRun> cells;
    if (auto found = activity.find(run.id); found != activity.end()) {
      cells = std::move(found->second);
      activity.erase(found);
    }
    const auto length = static_cast<core::transcript::speakers::Hundredths>(run.frames.value) * 100;
    auto made = core::transcript::speakers::SpeakerActivity::make(run.session_rate.value, length, std::move(cells));
    if (!made) return std::unexpected(corrupt("speaker_activity: " + made.error().message()));
    loaded.runs.push_back(core::transcript::speakers::RunRecord{std::move(run), std::move(*made)});
  }
  if (!activity.empty()) return std::unexpected(corrupt("speaker_activity names a run that is not stored"));

  loaded.bindings = DRAVENIL_TRY(load_bindings(conn));
  loaded.current = DRAVENIL_TRY(load_current(conn));
  return loaded;
}

core::Result<std::vector<BindingRow>> load_bindings(Connection& conn) {
  constexpr std::string_view table = "speaker_bindings";
  auto query = Statement::prepare(conn, "SELECT run_id, slot, participant_id FROM speaker_bindings ORDER BY rowid");
  if (!query) return std::unexpected(unreadable(table, query.error()));
  std::vector<BindingRow> bindings;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(unreadable(table, row.error()));
    if (!*row) break;
    std::string run_text;
    std::int64_t slot = 0;
    std::optional<std::string> participant_text;
    std::optional<SqlError> failed;
    take(query->read_text(0), run_text, failed);
    take(query->read_int64(1), slot, failed);
    take(query->read_optional_text(2), participant_text, failed);
    if (failed) return std::unexpected(unreadable(table, *failed));

    if (slot < 0 || slot >= core::SpeakerSlot::count) {
      return std::unexpected(corrupt("speaker_bindings.slot is not 0\u20267"));
    }
    std::optional<core::ParticipantId> participant;
    if (participant_text) {
      participant =
          core::ParticipantId(DRAVENIL_TRY(columns::uuid(*participant_text, "speaker_bindings.participant_id")));
    }
    const auto run = DRAVENIL_TRY(columns::uuid(run_text, "speaker_bindings.run_id"));
    bindings.push_back(
        BindingRow{core::SpeakerRunId(run), *core::SpeakerSlot::make(static_cast<std::uint64_t>(slot)), participant});
  }
  return bindings;
}

core::Result<CurrentRuns> load_current(Connection& conn) {
  constexpr std::string_view table = "tracks";
  auto query =
      Statement::prepare(conn, "SELECT id, current_speaker_run FROM tracks WHERE current_speaker_run IS NOT NULL");
  if (!query) return std::unexpected(unreadable(table, query.error()));
  CurrentRuns current;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(unreadable(table, row.error()));
    if (!*row) break;
    std::string track_text;
    std::string run_text;
    std::optional<SqlError> failed;
    take(query->read_text(0), track_text, failed);
    take(query->read_text(1), run_text, failed);
    if (failed) return std::unexpected(unreadable(table, *failed));
    const auto track = DRAVENIL_TRY(columns::uuid(track_text, "tracks.id"));
    const auto run = DRAVENIL_TRY(columns::uuid(run_text, "tracks.current_speaker_run"));
    current.insert_or_assign(core::TrackId(track), core::SpeakerRunId(run));
  }
  return current;
}

}  // namespace dravenil::session::db::speakers
