#include "recording/summaries.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/try.h"
#include "session/open.h"
#include "snapshot/snapshot_store.h"

namespace dravenil::session::recording {

namespace {

using core::RecordingSourceContent;
using core::RecordingSourceState;

// An unsigned decimal, optionally with a leading plus; anything else,
// overflow included, reads as 0.
std::uint64_t started_seconds(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

core::Result<std::vector<core::RecordingCue>> load_cues(db::Connection& conn, const std::string& id) {
  auto query = db::Statement::prepare(
      conn,
      "SELECT number,frame,disposition FROM recording_cues WHERE recording_id=?1 AND disposition<>'pending' "
      "ORDER BY number");
  if (!query) return std::unexpected(db::corrupt(query.error().message));
  query->bind(1, id);
  std::vector<core::RecordingCue> cues;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(db::corrupt(row.error().message));
    if (!*row) return cues;
    auto number = query->read_int64(0);
    if (!number) return std::unexpected(db::corrupt(number.error().message));
    auto frame = query->read_int64(1);
    if (!frame) return std::unexpected(db::corrupt(frame.error().message));
    auto disposition = query->read_text(2);
    if (!disposition) return std::unexpected(db::corrupt(disposition.error().message));
    if (*number < 0 || *number > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(db::corrupt("bad recording cue number"));
    }
    if (*frame < 0) return std::unexpected(db::corrupt("bad recording cue frame"));
    cues.push_back({static_cast<std::uint32_t>(*number), core::Frames{static_cast<std::uint64_t>(*frame)},
                    *disposition == "unavailable"});
  }
}

// What a state tells of the source files, and whether it needs recovery.
void derive(core::RecordingSummary& summary) {
  switch (summary.state) {
    case RecordingSourceState::sealed:
    case RecordingSourceState::attached:
      summary.source_content = RecordingSourceContent::audio;
      summary.requires_recovery = false;
      break;
    case RecordingSourceState::failed_start:
      summary.source_content = RecordingSourceContent::empty;
      summary.requires_recovery = false;
      break;
    default:
      summary.source_content = RecordingSourceContent::unknown;
      summary.requires_recovery = true;
  }
}

// The columns of one recordings row, read as stored.
struct Stored {
  std::string id, state, started;
  std::int64_t checkpoint = 0, inputs = 0, rate = 0;
  std::optional<std::int64_t> usable;
  std::optional<std::string> failure;
};

std::expected<Stored, db::SqlError> read_row(const db::Statement& q) {
  Stored s;
  auto id = DRAVENIL_TRY(q.read_text(0));
  auto state = DRAVENIL_TRY(q.read_text(1));
  auto checkpoint = DRAVENIL_TRY(q.read_int64(2));
  auto usable = DRAVENIL_TRY(q.read_optional_int64(3));
  auto inputs = DRAVENIL_TRY(q.read_int64(4));
  auto started = DRAVENIL_TRY(q.read_text(5));
  auto rate = DRAVENIL_TRY(q.read_int64(6));
  auto failure = DRAVENIL_TRY(q.read_optional_text(7));
  return Stored{std::move(id), std::move(state), std::move(started), checkpoint, inputs,
                rate,          usable,           std::move(failure)};
}

core::Result<core::RecordingSummary> checked(Stored s, std::vector<core::RecordingCue> cues) {
  core::RecordingSummary summary;
  auto id = core::RecordingId::parse(s.id);
  if (!id) return std::unexpected(db::corrupt("bad recording summary id"));
  summary.id = *id;
  auto state = core::from_name<RecordingSourceState>(s.state);
  if (!state) return std::unexpected(db::corrupt("bad recording summary state"));
  summary.state = *state;
  if (s.checkpoint < 0) return std::unexpected(db::corrupt("bad recording summary checkpoint"));
  if (s.usable && *s.usable < 0) return std::unexpected(db::corrupt("bad recording summary usable extent"));
  if (s.inputs < 1 || s.inputs > 8) return std::unexpected(db::corrupt("bad recording summary route count"));
  const bool holds_audio = *state == RecordingSourceState::sealed || *state == RecordingSourceState::attached;
  if (s.usable.has_value() != holds_audio) {
    return std::unexpected(db::corrupt("recording summary usable extent disagrees with state"));
  }
  if (s.rate < 0 || s.rate > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(db::corrupt("bad recording summary rate"));
  }
  summary.route_count = static_cast<std::uint8_t>(s.inputs);
  summary.checkpoint = core::Frames{static_cast<std::uint64_t>(s.checkpoint)};
  if (s.usable) summary.usable = core::Frames{static_cast<std::uint64_t>(*s.usable)};
  summary.started_utc = started_seconds(s.started);
  summary.rate = core::SampleRate{static_cast<std::uint32_t>(s.rate)};
  summary.failure = std::move(s.failure);
  summary.cues = std::move(cues);
  derive(summary);
  return summary;
}

}  // namespace

core::Result<std::vector<core::RecordingSummary>> load_summaries(db::Connection& conn) {
  auto query = db::Statement::prepare(
      conn,
      "SELECT r.id,r.state,r.checkpoint_frames,r.usable_frames,(SELECT count(*) FROM recording_inputs i WHERE "
      "i.recording_id=r.id),r.started_utc,r.session_rate,r.failure_code FROM recordings r ORDER BY r.rowid");
  if (!query) return std::unexpected(db::corrupt(query.error().message));
  std::vector<core::RecordingSummary> summaries;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(db::corrupt(row.error().message));
    if (!*row) return summaries;
    auto stored = read_row(*query);
    if (!stored) return std::unexpected(db::corrupt(stored.error().message));
    auto cues = DRAVENIL_TRY(load_cues(conn, stored->id));
    auto summary = DRAVENIL_TRY(checked(std::move(*stored), std::move(cues)));
    summaries.push_back(std::move(summary));
  }
}

core::Result<void> publish_summaries(snapshot::SnapshotStore& snapshots, Open& open) {
  open.recordings = DRAVENIL_TRY(load_summaries(open.db.conn()));
  snapshots.set_recordings(open.recordings);
  return {};
}

}  // namespace dravenil::session::recording
