// Track rows: insert order, loading with every check, deletion, import requests.

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/track_row.h"
#include "db/tracks.h"
#include "db_fixture.h"
#include "project_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using db::Database;
using db::TrackRow;

core::ContentHash hash_of(std::string_view text) {
  return core::ContentHash::of_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

const core::RequestId kImport = *core::RequestId::parse("40000000-0000-4000-8000-000000000000");
const core::RecordingId kRecording = *core::RecordingId::parse("50000000-0000-4000-8000-000000000000");

TrackRow imported(std::string_view content, std::string media) {
  const auto hash = hash_of(content);
  return TrackRow{core::TrackId::from_content_hash(hash),
                  hash,
                  "Ann",
                  std::move(media),
                  kImport,
                  core::SampleRate{44100},
                  db::TrackDecoded{core::Frames{480000}, true, false},
                  std::nullopt,
                  std::nullopt};
}

TrackRow recorded(std::uint32_t ordinal) {
  const auto hash = hash_of("take" + std::to_string(ordinal));
  return TrackRow{core::TrackId::from_recording(kRecording, ordinal),
                  hash,
                  "Mic",
                  "recordings/r/r-" + std::to_string(ordinal) + ".caf",
                  kImport,
                  core::SampleRate{48000},
                  std::nullopt,
                  std::nullopt,
                  db::TrackOrigin{kRecording, ordinal, core::Frames{48000}}};
}

class Tracks : public ProjectDatabase {
 protected:
  void insert(const TrackRow& track) {
    auto done = track.insert(conn());
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }

  // The sealed recording input a recorded track is checked against.
  void seal(const TrackRow& track, const char* state = "attached", const char* usable = "48000") {
    ASSERT_FALSE(try_run(conn(),
                         "INSERT OR IGNORE INTO recordings (id, request_id, state, session_rate, captured_frames, "
                         "written_frames, usable_frames, started_utc) VALUES (?1, 'rq', ?2, 48000, 48000, 48000, "
                         "?3, 'now')",
                         {kRecording.to_string(), state, usable}));
    exec(conn(), "UPDATE recordings SET usable_frames = NULL WHERE usable_frames = ''");
    ASSERT_FALSE(try_run(conn(),
                         "INSERT INTO recording_inputs (recording_id, ordinal, name, source_path, sealed_hash) "
                         "VALUES (?1, ?2, 'Mic', ?3, ?4)",
                         {kRecording.to_string(), std::to_string(track.origin->ordinal), track.media_file,
                          track.content_hash.to_string()}));
  }

  std::string orders() {
    return text_value(conn(),
                      "SELECT group_concat(name || track_order, ',') FROM (SELECT name, track_order "
                      "FROM tracks ORDER BY track_order)")
        .value_or("");
  }
};

TEST_F(Tracks, RoundTripInTrackOrder) {
  const TrackRow a = imported("a", "media/a.wav");
  TrackRow b = imported("b", "media/b.wav");
  b.decoded.reset();
  b.participant = *core::ParticipantId::parse("60000000-0000-4000-8000-000000000000");
  exec(conn(), "INSERT INTO participants (id, name, colour) VALUES ('60000000-0000-4000-8000-000000000000', 'B', 'c')");
  const TrackRow c = recorded(2);
  insert(a);
  insert(b);
  insert(c);
  seal(c);
  auto loaded = TrackRow::load_all(conn());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(*loaded, (std::vector<TrackRow>{a, b, c}));
}

TEST_F(Tracks, OrderIsOneMoreThanTheLargest) {
  for (const char* name : {"one", "two", "three"}) {
    TrackRow t = imported(name, std::string("media/") + name);
    t.name = name;
    insert(t);
  }
  EXPECT_EQ(orders(), "one1,two2,three3");
  exec(conn(), "DELETE FROM tracks WHERE track_order = 3");
  TrackRow four = imported("four", "media/four");
  four.name = "four";
  insert(four);
  EXPECT_EQ(orders(), "one1,two2,four3");
  EXPECT_EQ(db::tracks::existing_track(conn(), four.content_hash).value(),
            std::optional<std::string>(four.id.to_string()));
  EXPECT_EQ(db::tracks::existing_track(conn(), hash_of("other")).value(), std::optional<std::string>());
}

TEST_F(Tracks, UndecodedFlagsAreDropped) {
  insert(imported("a", "media/a.wav"));
  exec(conn(), "UPDATE tracks SET frames = NULL, resampled = 1");
  auto loaded = TrackRow::load_all(conn());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ((*loaded)[0].decoded, std::nullopt);
}

TEST_F(Tracks, FramesBeyondTheSignedRangeAreClamped) {
  TrackRow t = imported("a", "media/a.wav");
  t.decoded->frames = core::Frames::max();
  insert(t);
  EXPECT_EQ(scalar(conn(), "SELECT frames FROM tracks"), std::numeric_limits<std::int64_t>::max());
}

TEST_F(Tracks, DeletingTheLastTrackClearsTheRate) {
  insert(imported("a", "media/a.wav"));
  insert(imported("b", "media/b.wav"));
  exec(conn(), "UPDATE session SET session_rate = 48000, natural_gap = 7200, long_pause = 72000");
  ASSERT_TRUE(db::tracks::delete_track(conn(), imported("a", "").id).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT quote(session_rate) || quote(natural_gap) FROM session"), "480007200");
  ASSERT_TRUE(db::tracks::delete_track(conn(), imported("b", "").id).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT quote(session_rate) || quote(natural_gap) || quote(long_pause) FROM session"),
            "NULLNULLNULL");
}

TEST_F(Tracks, ARequestKeepsItsFirstTrack) {
  const TrackRow a = imported("a", "media/a.wav");
  const TrackRow b = imported("b", "media/b.wav");
  insert(a);
  insert(b);
  ASSERT_TRUE(db::tracks::record_request(conn(), kImport, a.id).has_value());
  ASSERT_TRUE(db::tracks::record_request(conn(), kImport, b.id).has_value());
  EXPECT_EQ(db::tracks::track_of_request(conn(), kImport).value(), std::optional<core::TrackId>(a.id));
  EXPECT_EQ(db::tracks::track_of_request(conn(), core::RequestId::make()).value(), std::optional<core::TrackId>());

  exec(conn(), "PRAGMA foreign_keys = OFF; UPDATE import_requests SET track_id = 'x'");
  EXPECT_EQ(db::tracks::track_of_request(conn(), kImport).error(),
            EngineError(EngineError::SessionCorrupt{"import_requests.track_id is not a UUID"}));
}

TEST_F(Tracks, ADatabaseNotYetMigratedIsReadInRowidOrder) {
  db.reset();
  TempDir old;
  build_at(old / "v6.sqlite", 6);
  Connection conn = open_plain(old / "v6.sqlite");
  const TrackRow a = imported("a", "media/a.wav");
  const TrackRow b = imported("b", "media/b.wav");
  for (const auto& [rowid, t] : {std::pair{9, b}, std::pair{4, a}}) {
    ASSERT_FALSE(try_run(
        conn,
        "INSERT INTO tracks (rowid, id, content_hash, name, media_file, import_request_id, "
        "source_rate, frames, resampled, downmixed) VALUES (?1, ?2, ?3, 'Ann', ?4, ?5, 44100, "
        "480000, 1, 0)",
        {std::to_string(rowid), t.id.to_string(), t.content_hash.to_string(), t.media_file, kImport.to_string()}));
  }
  auto loaded = TrackRow::load_all(conn);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(*loaded, (std::vector<TrackRow>{a, b}));
}

struct Fault {
  const char* name;
  const char* sql;  // run on a table holding one imported track and one recorded track
  const char* detail;
};

class TrackFaults : public Tracks, public ::testing::WithParamInterface<Fault> {};

TEST_P(TrackFaults, EndTheLoad) {
  insert(imported("a", "media/a.wav"));
  const TrackRow take = recorded(1);
  insert(take);
  seal(take);
  exec(conn(), "PRAGMA ignore_check_constraints = ON; PRAGMA foreign_keys = OFF");
  exec(conn(), GetParam().sql);
  auto loaded = TrackRow::load_all(conn());
  ASSERT_FALSE(loaded.has_value());
  std::string detail = GetParam().detail;
  for (const char* order : {"1", "2"}) {
    const std::string mark = std::string("{id") + order + "}";
    if (const auto pos = detail.find(mark); pos != std::string::npos) {
      detail.replace(
          pos, mark.size(),
          text_value(conn(), std::string("SELECT id FROM tracks WHERE track_order = ") + order).value_or(""));
    }
  }
  EXPECT_EQ(loaded.error(), EngineError(EngineError::SessionCorrupt{detail}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TrackFaults,
    ::testing::Values(
        Fault{"BadId", "UPDATE tracks SET id = 'x' WHERE track_order = 1", "tracks.id is not a UUID"},
        Fault{"BadHash", "UPDATE tracks SET content_hash = 'abc' WHERE track_order = 1",
              "tracks.content_hash is not a BLAKE3 hash"},
        Fault{"IdOfAnotherHash", "UPDATE tracks SET id = '57e79cd9-0126-5858-9439-d09de6d89d5f' WHERE track_order = 1",
              "track {id1} does not match its content hash"},
        Fault{"RecordingColumnsOnAnImport", "UPDATE tracks SET recording_ordinal = 0 WHERE track_order = 1",
              "incomplete track origin"},
        Fault{"OrdinalWithoutRecording", "UPDATE tracks SET usable_frames = NULL WHERE track_order = 2",
              "incomplete track origin"},
        Fault{"BadRecordingId", "UPDATE tracks SET recording_id = 'r' WHERE track_order = 2",
              "tracks.recording_id is not a UUID"},
        Fault{"NegativeOrdinal", "UPDATE tracks SET recording_ordinal = -1 WHERE track_order = 2",
              "invalid recording ordinal"},
        Fault{"OrdinalBeyond32Bits", "UPDATE tracks SET recording_ordinal = 4294967296 WHERE track_order = 2",
              "invalid recording ordinal"},
        Fault{"NinthInput", "UPDATE tracks SET recording_ordinal = 8 WHERE track_order = 2",
              "recording ordinal exceeds eight channels"},
        Fault{"NegativeUsableFrames", "UPDATE tracks SET usable_frames = -1 WHERE track_order = 2",
              "tracks.usable_frames is negative"},
        Fault{"RecordedIdOfAnotherInput", "UPDATE tracks SET recording_ordinal = 3 WHERE track_order = 2",
              "track {id2} does not match its content hash"},
        Fault{"NegativeFrames", "UPDATE tracks SET frames = -3 WHERE track_order = 1", "tracks.frames is negative"},
        Fault{"BadParticipant", "UPDATE tracks SET participant = 'nobody' WHERE track_order = 1",
              "tracks.participant is not a UUID"},
        Fault{"BadImportRequest", "UPDATE tracks SET import_request_id = '' WHERE track_order = 1",
              "tracks.import_request_id is not a UUID"},
        Fault{"RateZero", "UPDATE tracks SET source_rate = 0 WHERE track_order = 1",
              "tracks.source_rate is not a sample rate"},
        Fault{"NoInputRow", "DELETE FROM recording_inputs", "recorded track has no input membership"},
        Fault{"StillRecording", "UPDATE recordings SET state = 'recording'",
              "recorded track does not match sealed membership"},
        Fault{"RecordingWithoutUsableFrames", "UPDATE recordings SET usable_frames = NULL",
              "recorded track does not match sealed membership"},
        Fault{"UnsealedInput", "UPDATE recording_inputs SET sealed_hash = NULL",
              "recorded track does not match sealed membership"},
        Fault{"OtherSourcePath", "UPDATE recording_inputs SET source_path = 'elsewhere.caf'",
              "recorded track does not match sealed membership"},
        Fault{"OtherRate", "UPDATE recordings SET session_rate = 44100",
              "recorded track does not match sealed membership"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dravenil::session::testing
