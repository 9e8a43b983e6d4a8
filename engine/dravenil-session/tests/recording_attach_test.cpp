#include <gtest/gtest.h>

#include "db/participants.h"
#include "db/session_row.h"
#include "db/track_row.h"
#include "recording/attach.h"
#include "recording/recovery.h"
#include "recording_fixture.h"
#include "track_rows.h"

namespace dravenil::session::testing {
namespace {

namespace fs = std::filesystem;
namespace attach = recording::attach;

class Attach : public RecordedPackage {
 protected:
  std::string detail(const core::EngineError& error) {
    const auto* corrupt = error.get_if<core::EngineError::SessionCorrupt>();
    return corrupt != nullptr ? corrupt->detail : error.message();
  }
  std::string tracks_and_speakers() {
    return dump(conn(), "tracks", {"id", "name", "media_file", "participant", "track_order", "usable_frames"}) +
           dump(conn(), "participants", {"id", "name", "colour", "retired"}) + recordings();
  }
};

TEST_F(Attach, EachInputBecomesATrackWithASpeakerOfItsOwn) {
  ASSERT_TRUE(imported_row("earlier import", 1000).insert(conn()).has_value());
  exec(conn(), "UPDATE session SET session_rate=48000");
  seal_take(kRecording, {"Host", "Guest"}, 4800);

  auto ids = attach::attach_one(package, *db, kRecording);
  ASSERT_TRUE(ids.has_value()) << ids.error().message();
  const std::vector<core::TrackId> expected{core::TrackId::from_recording(kRecording, 0),
                                            core::TrackId::from_recording(kRecording, 1)};
  EXPECT_EQ(*ids, expected);
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM recordings WHERE state='attached'"), 1);

  auto tracks = db::TrackRow::load_all(conn());
  ASSERT_TRUE(tracks.has_value()) << tracks.error().message();
  ASSERT_EQ(tracks->size(), 3U);
  auto speakers = db::participants::load_participants(conn());
  ASSERT_TRUE(speakers.has_value()) << speakers.error().message();
  ASSERT_EQ(speakers->size(), 2U);
  for (std::uint32_t n = 0; n < 2; ++n) {
    const auto& track = (*tracks)[n + 1];
    SCOPED_TRACE(track.name);
    EXPECT_EQ(track.id, expected[n]);
    EXPECT_EQ(track.name, n == 0 ? "Host" : "Guest");
    EXPECT_EQ(track.media_file, recording::source::relative(kRecording, n, true));
    EXPECT_EQ(track.content_hash.to_string(), file_digest(file(kRecording, n, true)));
    EXPECT_EQ(track.source_rate.value, 48000U);
    EXPECT_FALSE(track.decoded.has_value());
    EXPECT_EQ(track.origin, (db::TrackOrigin{kRecording, n, core::Frames{4800}}));
    EXPECT_EQ((*speakers)[n].name, track.name);
    EXPECT_EQ((*speakers)[n].colour, "#8C7CF0");
    EXPECT_FALSE((*speakers)[n].retired);
    EXPECT_EQ(track.participant, (*speakers)[n].id);
  }
}

TEST_F(Attach, AttachingAgainChangesNothing) {
  seal_take(kRecording, {"Host", "Guest"}, 4800);
  auto first = attach::attach_one(package, *db, kRecording);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  const auto before = tracks_and_speakers();
  auto second = attach::attach_one(package, *db, kRecording);
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(*second, *first);
  ASSERT_TRUE(attach::attach_all(package, *db).has_value());
  EXPECT_EQ(tracks_and_speakers(), before);
}

TEST_F(Attach, TheFirstTakeFixesAnUnsetSessionRate) {
  seal_take(kRecording, {"Host"}, 4800, 44100);
  ASSERT_TRUE(attach::attach_all(package, *db).has_value());
  EXPECT_EQ(dump(conn(), "session", {"session_rate", "natural_gap", "long_pause"}), "44100|6615|66150\n");

  const auto later = core::RecordingId::make();
  seal_take(later, {"Guest"}, 100, 48000);
  ASSERT_TRUE(attach::attach_one(package, *db, later).has_value());
  EXPECT_EQ(dump(conn(), "session", {"session_rate"}), "44100\n");
}

TEST_F(Attach, RecoveredTakesAreAttachedAtOpen) {
  add_take(kRecording, {.captured = 300, .written = 200, .checkpoint = 200}, {"Host", "Guest"});
  write_file(kRecording, 0, 300);
  write_file(kRecording, 1, 250, 1);
  ASSERT_TRUE(recording::recovery::recover_open(package, *db).has_value());
  ASSERT_TRUE(attach::attach_all(package, *db).has_value());
  auto tracks = db::TrackRow::load_all(conn());
  ASSERT_TRUE(tracks.has_value()) << tracks.error().message();
  ASSERT_EQ(tracks->size(), 2U);
  EXPECT_EQ(tracks->front().origin->usable_frames.value, 250U);
}

TEST_F(Attach, ASealedFileThatChangedIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases{
      {"one frame more", [&] { write_file(kRecording, 1, 4801, 0, true, true); }},
      {"another input's samples under the same header",
       [&] {
         const auto header = audio::recorded_caf::header(48000, true, 4800);
         std::ofstream(file(kRecording, 1, true), std::ios::binary | std::ios::trunc)
             << std::string(reinterpret_cast<const char*>(header.data()), header.size()) << sample_bytes(0, 0, 4800);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec(conn(), "DELETE FROM recording_inputs; DELETE FROM recordings");
    fs::remove_all(package / "media/recordings");
    seal_take(kRecording, {"Host", "Guest"}, 4800);
    c.change();
    const auto before = tracks_and_speakers();
    auto refused = attach::attach_all(package, *db);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::MediaUnreadable{
                                   file(kRecording, 1, true).string(), "sealed source disagrees with membership"}));
    EXPECT_EQ(tracks_and_speakers(), before);
  }
}

TEST_F(Attach, AnAttachedTakeMissingATrackStopsTheOpen) {
  seal_take(kRecording, {"Host", "Guest"}, 4800);
  ASSERT_TRUE(attach::attach_one(package, *db, kRecording).has_value());
  exec(conn(),
       fmt::format("DELETE FROM tracks WHERE id='{}'", core::TrackId::from_recording(kRecording, 1).to_string()));
  auto refused = attach::attach_all(package, *db);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(detail(refused.error()), "attached recording has incomplete tracks");
}

TEST_F(Attach, InconsistentRowsAreRefused) {
  struct Case {
    const char* name;
    std::string sql;
    std::string detail;
  };
  const std::vector<Case> cases{
      {"no usable extent", "UPDATE recordings SET usable_frames=NULL",
       "column 2 (usable_frames) holds null, expected integer"},
      {"an unfinished take", "UPDATE recordings SET state='recording', usable_frames=NULL",
       "recording source is not sealed"},
      {"a path outside the take", "UPDATE recording_inputs SET source_path='../session.sqlite' WHERE ordinal=1",
       "recording source path is not owned"},
      {"no hash", "UPDATE recording_inputs SET sealed_hash=NULL WHERE ordinal=1", "sealed route has no hash"},
      {"a short hash", "UPDATE recording_inputs SET sealed_hash='abc' WHERE ordinal=1", "bad sealed route hash"},
      {"a gap in the ordinals", "UPDATE recording_inputs SET ordinal=3 WHERE ordinal=1",
       "recording route order invalid"},
      {"no inputs", "DELETE FROM recording_inputs", "recording route set invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec(conn(), "DELETE FROM recording_inputs; DELETE FROM recordings");
    fs::remove_all(package / "media/recordings");
    seal_take(kRecording, {"Host", "Guest"}, 4800);
    exec(conn(), c.sql);
    auto refused = attach::attach_one(package, *db, kRecording);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(detail(refused.error()), c.detail);
    EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM tracks"), 0);
  }
  auto absent = attach::attach_one(package, *db, core::RecordingId::make());
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(detail(absent.error()), "recording intent absent");
}

TEST_F(Attach, ALinkedSealedFileIsRefused) {
  seal_take(kRecording, {"Host"}, 480);
  fs::rename(file(kRecording, 0, true), dir / "elsewhere.caf");
  fs::create_symlink(dir / "elsewhere.caf", file(kRecording, 0, true));
  auto refused = attach::attach_one(package, *db, kRecording);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::IoError{file(kRecording, 0, true).string(),
                                                                          "recording source path is a symlink"}));
}

}  // namespace
}  // namespace dravenil::session::testing
