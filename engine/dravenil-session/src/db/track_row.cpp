#include "db/track_row.h"

#include <fmt/format.h>

#include <limits>

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/migrate.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "stored_values.h"

namespace dravenil::session::db {

namespace {

// The columns in insert order; `track_order` is assigned by the statement itself.
constexpr const char* kInsert =
    "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, frames, "
    "resampled, downmixed, participant, track_order, recording_id, recording_ordinal, usable_frames) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,(SELECT COALESCE(MAX(track_order),0)+1 FROM tracks),?11,?12,?13)";

constexpr const char* kSelect =
    "SELECT id, content_hash, name, media_file, import_request_id, source_rate, frames, resampled, "
    "downmixed, participant, track_order, recording_id, recording_ordinal, usable_frames "
    "FROM tracks ORDER BY COALESCE(track_order,rowid)";

// Databases of version 6 and older are read before they are migrated: their tracks
// have no order of their own and no recording columns yet.
constexpr const char* kSelectLegacy =
    "SELECT id, content_hash, name, media_file, import_request_id, source_rate, frames, resampled, "
    "downmixed, participant FROM tracks ORDER BY rowid";

constexpr const char* kMembership =
    "SELECT source_path,sealed_hash,r.state,r.usable_frames,r.session_rate FROM recording_inputs i "
    "JOIN recordings r ON r.id=i.recording_id WHERE i.recording_id=?1 AND i.ordinal=?2";

// One row as stored, before any check.
struct Stored {
  std::string id, content_hash, name, media_file, import_request_id;
  std::int64_t source_rate = 0;
  std::optional<std::int64_t> frames;
  bool resampled = false, downmixed = false;
  std::optional<std::string> participant, recording_id;
  std::optional<std::int64_t> recording_ordinal, usable_frames;
};

std::expected<Stored, SqlError> read_stored(const Statement& q, bool with_recording) {
  Stored s;
  s.id = DRAVENIL_TRY(q.read_text(0));
  s.content_hash = DRAVENIL_TRY(q.read_text(1));
  s.name = DRAVENIL_TRY(q.read_text(2));
  s.media_file = DRAVENIL_TRY(q.read_text(3));
  s.import_request_id = DRAVENIL_TRY(q.read_text(4));
  s.source_rate = DRAVENIL_TRY(q.read_int64(5));
  s.frames = DRAVENIL_TRY(q.read_optional_int64(6));
  s.resampled = DRAVENIL_TRY(q.read_bool(7));
  s.downmixed = DRAVENIL_TRY(q.read_bool(8));
  s.participant = DRAVENIL_TRY(q.read_optional_text(9));
  if (with_recording) {
    // Column 10 is `track_order`, which orders the rows and is not kept.
    s.recording_id = DRAVENIL_TRY(q.read_optional_text(11));
    s.recording_ordinal = DRAVENIL_TRY(q.read_optional_int64(12));
    s.usable_frames = DRAVENIL_TRY(q.read_optional_int64(13));
  }
  return s;
}

core::Result<TrackRow> check(const Stored& s) {
  const auto id = DRAVENIL_TRY(columns::uuid(s.id, "tracks.id"));
  const auto hash = DRAVENIL_TRY(columns::content_hash(s.content_hash));

  std::optional<TrackOrigin> origin;
  core::TrackId expected;
  if (s.recording_id) {
    if (!s.recording_ordinal || !s.usable_frames) return std::unexpected(corrupt("incomplete track origin"));
    const auto recording = DRAVENIL_TRY(columns::uuid(*s.recording_id, "tracks.recording_id"));
    if (*s.recording_ordinal < 0 || *s.recording_ordinal > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(corrupt("invalid recording ordinal"));
    }
    if (*s.recording_ordinal > 7) return std::unexpected(corrupt("recording ordinal exceeds eight channels"));
    const auto usable = DRAVENIL_TRY(columns::frames(*s.usable_frames, "tracks.usable_frames"));
    const auto ordinal = static_cast<std::uint32_t>(*s.recording_ordinal);
    origin = TrackOrigin{core::RecordingId(recording), ordinal, usable};
    expected = core::TrackId::from_recording(origin->recording_id, ordinal);
  } else {
    if (s.recording_ordinal || s.usable_frames) return std::unexpected(corrupt("incomplete track origin"));
    expected = core::TrackId::from_content_hash(hash);
  }
  if (core::TrackId(id) != expected) {
    return std::unexpected(corrupt(fmt::format("track {} does not match its content hash", s.id)));
  }

  std::optional<TrackDecoded> decoded;
  if (s.frames) {
    decoded = TrackDecoded{DRAVENIL_TRY(columns::frames(*s.frames, "tracks.frames")), s.resampled, s.downmixed};
  }
  std::optional<core::ParticipantId> participant;
  if (s.participant) {
    participant = core::ParticipantId(DRAVENIL_TRY(columns::uuid(*s.participant, "tracks.participant")));
  }
  const auto request = DRAVENIL_TRY(columns::uuid(s.import_request_id, "tracks.import_request_id"));
  const auto rate = DRAVENIL_TRY(columns::rate(s.source_rate, "tracks.source_rate"));

  return TrackRow{core::TrackId(id), hash,        s.name, s.media_file, core::RequestId(request), rate,
                  decoded,           participant, origin};
}

// A recorded track must agree with the sealed input it was attached from.
core::Result<void> check_membership(Statement& membership, const TrackRow& track) {
  membership.reset();
  membership.bind(1, track.origin->recording_id.to_string()).bind(2, track.origin->ordinal);
  auto row = membership.step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  if (!*row) return std::unexpected(corrupt("recorded track has no input membership"));
  auto source_path = membership.read_text(0);
  auto sealed_hash = membership.read_optional_text(1);
  auto state = membership.read_text(2);
  auto usable = membership.read_optional_int64(3);
  auto rate = membership.read_int64(4);
  for (const SqlError* failed :
       {source_path ? nullptr : &source_path.error(), sealed_hash ? nullptr : &sealed_hash.error(),
        state ? nullptr : &state.error(), usable ? nullptr : &usable.error(), rate ? nullptr : &rate.error()}) {
    if (failed != nullptr) return std::unexpected(corrupt(failed->message));
  }
  const bool matches = *source_path == track.media_file && *sealed_hash &&
                       **sealed_hash == track.content_hash.to_string() &&
                       (*state == "sealed" || *state == "attached") &&
                       usable->value_or(0) == stored_frames(track.origin->usable_frames) &&
                       *rate == static_cast<std::int64_t>(track.source_rate.value);
  if (!matches) return std::unexpected(corrupt("recorded track does not match sealed membership"));
  return {};
}

}  // namespace

std::expected<void, SqlError> TrackRow::insert(Connection& conn) const {
  auto insert = DRAVENIL_TRY(Statement::prepare(conn, kInsert));
  insert.bind(1, id.to_string())
      .bind(2, content_hash.to_string())
      .bind(3, name)
      .bind(4, media_file)
      .bind(5, import_request_id.to_string())
      .bind(6, source_rate.value);
  if (decoded) {
    insert.bind(7, stored_frames(decoded->frames)).bind(8, decoded->resampled).bind(9, decoded->downmixed);
  } else {
    insert.bind_null(7).bind(8, 0).bind(9, 0);
  }
  if (participant) {
    insert.bind(10, participant->to_string());
  } else {
    insert.bind_null(10);
  }
  if (origin) {
    insert.bind(11, origin->recording_id.to_string())
        .bind(12, origin->ordinal)
        .bind(13, stored_frames(origin->usable_frames));
  } else {
    insert.bind_null(11).bind_null(12).bind_null(13);
  }
  return insert.run();
}

core::Result<std::vector<TrackRow>> TrackRow::load_all(Connection& conn) {
  const bool with_recording = DRAVENIL_TRY(migrate::user_version(conn)) > 6;

  auto query = Statement::prepare(conn, with_recording ? kSelect : kSelectLegacy);
  if (!query) return std::unexpected(corrupt(query.error().message));
  std::optional<Statement> membership;

  std::vector<TrackRow> tracks;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(corrupt(row.error().message));
    if (!*row) return tracks;
    auto stored = read_stored(*query, with_recording);
    if (!stored) return std::unexpected(corrupt(stored.error().message));
    auto track = DRAVENIL_TRY(check(*stored));
    if (track.origin) {
      if (!membership) {
        auto prepared = Statement::prepare(conn, kMembership);
        if (!prepared) return std::unexpected(corrupt(prepared.error().message));
        membership.emplace(std::move(*prepared));
      }
      DRAVENIL_TRY(check_membership(*membership, track));
    }
    tracks.push_back(std::move(track));
  }
}

}  // namespace dravenil::session::db
