#include "recording/attach.h"

#include <array>
#include <limits>
#include <string>

#include "db/database.h"
#include "db/errors.h"
#include "db/participants.h"
#include "db/recording_rows.h"
#include "db/session_row.h"
#include "db/statement.h"
#include "db/track_row.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/transcript/speakers/participant_row.h"
#include "dravenil-core/try.h"
#include "recording/source.h"

namespace dravenil::session::recording::attach {

namespace {

// The colour every recorded speaker starts with.
constexpr const char* kSpeakerColour = "#8C7CF0";

struct Take {
  std::string state;
  core::SampleRate rate;
  core::Frames usable;
};

// One input as attachment reads it.
struct Input {
  std::string name;
  std::string source_path;  // relative to media/
  std::int64_t ordinal = 0;
  core::ContentHash hash;
};

core::Result<Take> take_of(db::Connection& conn, const core::RecordingId& id) {
  const std::array<std::string, 1> texts{id.to_string()};
  auto row =
      db::recording_rows::first_row(conn, "SELECT state,session_rate,usable_frames FROM recordings WHERE id=?1", texts);
  if (!row) {
    if (db::recording_rows::is_no_rows(row.error())) return std::unexpected(db::corrupt("recording intent absent"));
    return std::unexpected(db::corrupt(row.error().message));
  }
  auto state = row->read_text(0);
  if (!state) return std::unexpected(db::corrupt(state.error().message));
  if (*state != "sealed" && *state != "attached") return std::unexpected(db::corrupt("recording source is not sealed"));
  auto rate = row->read_int64(1);
  if (!rate) return std::unexpected(db::corrupt(rate.error().message));
  auto usable = row->read_int64(2);
  if (!usable) return std::unexpected(db::corrupt(usable.error().message));
  if (*rate < 1 || *rate > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(db::corrupt("bad recording rate"));
  }
  if (*usable < 1) return std::unexpected(db::corrupt("bad usable frames"));
  return Take{std::move(*state), core::SampleRate{static_cast<std::uint32_t>(*rate)},
              core::Frames{static_cast<std::uint64_t>(*usable)}};
}

core::Result<std::vector<Input>> inputs_of(db::Connection& conn, const core::RecordingId& id) {
  auto query = db::Statement::prepare(
      conn, "SELECT ordinal,name,source_path,sealed_hash FROM recording_inputs WHERE recording_id=?1 ORDER BY ordinal");
  if (!query) return std::unexpected(db::corrupt(query.error().message));
  query->bind(1, id.to_string());
  std::vector<Input> inputs;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(db::corrupt(row.error().message));
    if (!*row) return inputs;
    auto ordinal = query->read_int64(0);
    if (!ordinal) return std::unexpected(db::corrupt(ordinal.error().message));
    auto name = query->read_text(1);
    if (!name) return std::unexpected(db::corrupt(name.error().message));
    auto path = query->read_text(2);
    if (!path) return std::unexpected(db::corrupt(path.error().message));
    auto stored_hash = query->read_optional_text(3);
    if (!stored_hash) return std::unexpected(db::corrupt(stored_hash.error().message));
    if (*ordinal < 0) return std::unexpected(db::corrupt("bad route ordinal"));
    if (!*stored_hash) return std::unexpected(db::corrupt("sealed route has no hash"));
    auto hash = core::ContentHash::from_hex(**stored_hash);
    if (!hash) return std::unexpected(db::corrupt("bad sealed route hash"));
    inputs.push_back({std::move(*name), std::move(*path), *ordinal, *hash});
  }
}

// A sealed input's file must be exactly what was sealed: the usable frames
// under the sealed header, nothing more, with the sealed hash.
core::Result<void> check_sealed_file(const std::filesystem::path& package, const core::RecordingId& id,
                                     std::uint32_t position, bool sealed_kind, const Take& take, const Input& input) {
  auto file = DRAVENIL_TRY(source::owned(package, id, position, sealed_kind));
  auto found = DRAVENIL_TRY(source::inspect_source(file, take.rate.value));
  const auto disagrees = [&] {
    return std::unexpected(
        core::EngineError::MediaUnreadable{file.string(), "sealed source disagrees with membership"});
  };
  if (found.frames != take.usable.value || found.partial_bytes != 0 || !found.sealed) return disagrees();
  auto hash = DRAVENIL_TRY(source::hash(file));
  if (hash != input.hash) return disagrees();
  return {};
}

// The take's tracks and speakers, and its state attached, in one transaction.
core::Result<void> store_attached(db::Database& db, const core::RecordingId& id, const Take& take,
                                  const std::vector<Input>& inputs, const std::vector<core::TrackId>& tracks) {
  auto tx = DRAVENIL_TRY(db.transaction());
  const auto failed = [&](const db::SqlError& error) { return std::unexpected(db::failure(db.path(), error)); };
  if (auto set = db::session_row::set_rate_if_unset(tx.conn(), take.rate); !set) return failed(set.error());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const core::transcript::speakers::ParticipantRow speaker{inputs[i].name, kSpeakerColour,
                                                             core::ParticipantId::make(), false};
    if (auto put = db::participants::upsert_participant(tx.conn(), speaker); !put) return failed(put.error());
    const db::TrackRow track{tracks[i],
                             inputs[i].hash,
                             inputs[i].name,
                             inputs[i].source_path,
                             core::RequestId::make(),
                             take.rate,
                             std::nullopt,
                             speaker.id,
                             db::TrackOrigin{id, static_cast<std::uint32_t>(i), take.usable}};
    if (auto put = track.insert(tx.conn()); !put) return failed(put.error());
  }
  auto attached = db::Statement::prepare(tx.conn(), "UPDATE recordings SET state='attached' WHERE id=?1");
  if (!attached) return failed(attached.error());
  attached->bind(1, id.to_string());
  if (auto ran = attached->run(); !ran) return failed(ran.error());
  if (auto committed = tx.commit(); !committed) return failed(committed.error());
  return {};
}

}  // namespace

core::Result<std::vector<core::TrackId>> attach_one(const std::filesystem::path& package, db::Database& db,
                                                    const core::RecordingId& recording) {
  auto take = DRAVENIL_TRY(take_of(db.conn(), recording));
  auto inputs = DRAVENIL_TRY(inputs_of(db.conn(), recording));
  if (inputs.empty() || inputs.size() > 8) return std::unexpected(db::corrupt("recording route set invalid"));

  std::vector<core::TrackId> tracks;
  for (std::uint32_t i = 0; i < inputs.size(); ++i) tracks.push_back(core::TrackId::from_recording(recording, i));

  const bool sealed = take.state == "sealed";
  for (std::uint32_t i = 0; i < inputs.size(); ++i) {
    const auto& input = inputs[i];
    if (input.ordinal != i) return std::unexpected(db::corrupt("recording route order invalid"));
    // The stored path decides which of the input's two files the track plays;
    // it is never used as a path itself.
    bool sealed_kind = false;
    if (input.source_path == source::relative(recording, i, true)) {
      sealed_kind = true;
    } else if (input.source_path != source::relative(recording, i, false)) {
      return std::unexpected(db::corrupt("recording source path is not owned"));
    }
    if (sealed) {
      DRAVENIL_TRY(check_sealed_file(package, recording, i, sealed_kind, take, input));
    }
  }

  if (!sealed) {
    for (const auto& track : tracks) {
      auto present = db::recording_rows::attached_track(db.conn(), track, recording);
      if (!present) return std::unexpected(db::corrupt(present.error().message));
      if (!*present) return std::unexpected(db::corrupt("attached recording has incomplete tracks"));
    }
    return tracks;
  }
  DRAVENIL_TRY(store_attached(db, recording, take, inputs, tracks));
  return tracks;
}

core::Result<void> attach_all(const std::filesystem::path& package, db::Database& db) {
  std::vector<core::RecordingId> takes;
  {
    auto query = db::Statement::prepare(
        db.conn(), "SELECT id FROM recordings WHERE state IN ('sealed','attached') ORDER BY rowid");
    if (!query) return std::unexpected(db::corrupt(query.error().message));
    for (;;) {
      auto row = query->step();
      if (!row) return std::unexpected(db::corrupt(row.error().message));
      if (!*row) break;
      auto text = query->read_text(0);
      if (!text) return std::unexpected(db::corrupt(text.error().message));
      auto id = core::RecordingId::parse(*text);
      if (!id) return std::unexpected(db::corrupt("bad recording id"));
      takes.push_back(*id);
    }
  }
  for (const auto& take : takes) {
    DRAVENIL_TRY(attach_one(package, db, take));
  }
  return {};
}

}  // namespace dravenil::session::recording::attach
