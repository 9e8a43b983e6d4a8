#include <gtest/gtest.h>

#include "recording/recovery.h"
#include "recording_fixture.h"

namespace dravenil::session::testing {
namespace {

namespace fs = std::filesystem;
namespace recovery = recording::recovery;
using core::RecordingInspection;

class Recovery : public RecordedPackage {
 protected:
  core::Result<void> recover() { return recovery::recover_open(package, *db); }

  std::string corrupt_detail(const core::Result<void>& result) {
    if (result) return "ok";
    const auto* corrupt = result.error().get_if<core::EngineError::SessionCorrupt>();
    return corrupt != nullptr ? corrupt->detail : "not corrupt: " + result.error().message();
  }

  // A failed start as recovery leaves it: empty sources, clean metadata.
  void failed_start(std::size_t inputs = 2) {
    std::vector<std::string> names(inputs, "Mic");
    add_take(kRecording, {.state = "failed_start", .failure = "no_frames"}, names);
    for (std::uint32_t n = 0; n < inputs; ++n) write_file(kRecording, n, 0);
  }
};

TEST_F(Recovery, SealsTheCommonPrefixOfAllInputs) {
  add_take(kRecording, {.captured = 2000, .written = 900, .checkpoint = 900}, {"A", "B", "C"});
  write_file(kRecording, 0, 1000);
  write_file(kRecording, 1, 1000, 3);
  write_file(kRecording, 2, 997, 2);
  add_cue(kRecording, 1, 500, "normal");
  add_cue(kRecording, 2, 997, "pending");
  add_cue(kRecording, 3, 998, "normal");
  ASSERT_EQ(recover(), core::Result<void>{});

  const auto id = kRecording.to_string();
  EXPECT_EQ(recordings(), "'" + id + "'|'sealed'|2000|997|900|997|'recovered'|1\n");
  std::string expected_inputs;
  for (std::uint32_t n = 0; n < 3; ++n) {
    const auto sealed = file(kRecording, n, true);
    EXPECT_EQ(fs::file_size(sealed), 68U + 997U * 4U);
    expected_inputs += fmt::format("'{}'|{}|'{}'|'{}'|997\n", id, n, recording::source::relative(kRecording, n, true),
                                   file_digest(sealed));
  }
  EXPECT_EQ(inputs(), expected_inputs);
  EXPECT_EQ(dump(conn(), "recording_cues", {"number", "disposition"}), "1|'normal'\n2|'normal'\n3|'unavailable'\n");
  // The sources are the retained originals: untouched.
  EXPECT_EQ(fs::file_size(file(kRecording, 1, false)), 68U + 4000U + 3U);
}

TEST_F(Recovery, ASourceShorterThanItsCheckpointStopsTheOpenUntouched) {
  add_take(kRecording, {.captured = 2000, .written = 998, .checkpoint = 998}, {"A", "B", "C"});
  write_file(kRecording, 0, 1000);
  write_file(kRecording, 1, 1000);
  write_file(kRecording, 2, 997);
  const auto before = recordings() + inputs();
  auto refused = recover();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            core::EngineError(core::EngineError::MediaUnreadable{
                file(kRecording, 2, false).string(), "recording source truncated through committed checkpoint"}));
  EXPECT_EQ(recordings() + inputs(), before);
  EXPECT_FALSE(fs::exists(file(kRecording, 0, true)));
}

TEST_F(Recovery, ATakeWithoutAudioBecomesAFailedStartThatStaysProven) {
  add_take(kRecording, {}, {"A", "B"});
  write_file(kRecording, 0, 0, 2);
  write_file(kRecording, 1, 0);
  // Stray bytes are not a frame, but a failed start may not keep them.
  EXPECT_EQ(corrupt_detail(recover()), "failed-start source header or partial frame invalid");
  fs::resize_file(file(kRecording, 0, false), 68);

  ASSERT_EQ(recover(), core::Result<void>{});
  const auto id = kRecording.to_string();
  EXPECT_EQ(recordings(), "'" + id + "'|'failed_start'|0|0|0|NULL|'no_frames'|1\n");
  // Opened again: verified and left alone.
  ASSERT_EQ(recover(), core::Result<void>{});
  EXPECT_EQ(recordings(), "'" + id + "'|'failed_start'|0|0|0|NULL|'no_frames'|1\n");
}

TEST_F(Recovery, InputsThatDisagreeAboutBeingEmptyStopTheOpen) {
  add_take(kRecording, {}, {"A", "B"});
  write_file(kRecording, 0, 0);
  write_file(kRecording, 1, 10);
  auto refused = recover();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::MediaUnreadable{
                                 take_dir().string(), "recording recording has no complete common frame"}));
}

TEST_F(Recovery, AFailedStartMustStayEmptyAndAlone) {
  struct Case {
    const char* name;
    std::function<void()> disturb;
    std::string detail;
  };
  const std::vector<Case> cases{
      {"untouched", [] {}, "ok"},
      {"a sealed copy beside the sources", [&] { write_file(kRecording, 0, 0, 0, true, true); },
       "unexplained failed-start source entry"},
      {"a stray folder beside the take", [&] { fs::create_directory(package / "media/recordings/stray"); },
       "unexplained recording root entry"},
      {"one complete frame gained", [&] { write_file(kRecording, 1, 1); }, "failed-start source gained complete audio"},
      {"three stray bytes gained", [&] { write_file(kRecording, 1, 0, 3); },
       "failed-start source header or partial frame invalid"},
      {"counters that promise audio", [&] { exec(conn(), "UPDATE recordings SET captured_frames=1"); },
       "failed-start metadata is not empty"},
      {"an input with a hash", [&] { exec(conn(), "UPDATE recording_inputs SET sealed_hash='x' WHERE ordinal=1"); },
       "failed-start membership is not empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec(conn(), "DELETE FROM recording_inputs; DELETE FROM recordings");
    fs::remove_all(package / "media/recordings");
    failed_start();
    c.disturb();
    EXPECT_EQ(corrupt_detail(recover()), c.detail);
  }
}

TEST_F(Recovery, ACrashBeforeTheCommitIsFinishedTheSameWayNextTime) {
  add_take(kRecording, {.captured = 700, .written = 600, .checkpoint = 600}, {"A", "B"});
  write_file(kRecording, 0, 700);
  write_file(kRecording, 1, 650);
  // The earlier attempt made the copies and stopped before its transaction.
  for (std::uint32_t n = 0; n < 2; ++n) {
    ASSERT_TRUE(recording::source::repair(package, kRecording, n, 48000, 650).has_value());
  }
  std::ofstream(take_dir() / "sealed-1.pending") << "partial";
  const auto copy = file_digest(file(kRecording, 0, true));
  ASSERT_EQ(recover(), core::Result<void>{});
  EXPECT_EQ(file_digest(file(kRecording, 0, true)), copy);
  EXPECT_EQ(recordings(), "'" + kRecording.to_string() + "'|'sealed'|700|650|600|650|'recovered'|1\n");
}

TEST_F(Recovery, TheStoredInputsMustBeExactlyTheTakesOwnFiles) {
  struct Case {
    const char* name;
    std::function<void()> disturb;
    std::string outcome;
  };
  const std::vector<Case> cases{
      {"a path outside the take",
       [&] { exec(conn(), "UPDATE recording_inputs SET source_path='../../session.sqlite' WHERE ordinal=1"); },
       "recording route membership is not the declared set"},
      {"another take's path",
       [&] {
         exec(conn(), fmt::format("UPDATE recording_inputs SET source_path='{}' WHERE ordinal=1",
                                  recording::source::relative(core::RecordingId::make(), 1, false)));
       },
       "recording route membership is not the declared set"},
      {"a gap in the ordinals", [&] { exec(conn(), "UPDATE recording_inputs SET ordinal=2 WHERE ordinal=1"); },
       "recording route membership is not the declared set"},
      {"no inputs", [&] { exec(conn(), "DELETE FROM recording_inputs"); }, "recording route set is invalid"},
      {"a linked source",
       [&] {
         fs::rename(file(kRecording, 1, false), dir / "elsewhere.caf");
         fs::create_symlink(dir / "elsewhere.caf", file(kRecording, 1, false));
       },
       fmt::format("file system error at {}: recording source path is a symlink", file(kRecording, 1, false).string())},
      {"a missing source", [&] { fs::remove(file(kRecording, 1, false)); },
       fmt::format("file system error at {}: No such file or directory", file(kRecording, 1, false).string())},
      {"a source at another rate", [&] { write_file(kRecording, 1, 100, 0, false, false, 44100); },
       fmt::format("cannot read media {}: restricted CAF header or extent invalid",
                   file(kRecording, 1, false).string())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec(conn(), "DELETE FROM recording_inputs; DELETE FROM recordings");
    fs::remove_all(package / "media/recordings");
    fs::remove(dir / "elsewhere.caf");
    add_take(kRecording, {.state = "prepared"}, {"A", "B"});
    write_file(kRecording, 0, 100);
    write_file(kRecording, 1, 100);
    c.disturb();
    const auto before = recordings();
    const auto result = recover();
    ASSERT_FALSE(result.has_value());
    const auto* corrupt = result.error().get_if<core::EngineError::SessionCorrupt>();
    EXPECT_EQ(corrupt != nullptr ? corrupt->detail : result.error().message(), c.outcome);
    EXPECT_EQ(recordings(), before);
    EXPECT_FALSE(fs::exists(file(kRecording, 0, true)));
  }
}

TEST_F(Recovery, MalformedUnfinishedRowsStopTheOpen) {
  struct Case {
    const char* sql;
    const char* detail;
  };
  for (const auto& c : {Case{"UPDATE recordings SET id='take'", "bad recording id"},
                        Case{"UPDATE recordings SET session_rate=4294967296", "bad recording rate"},
                        Case{"UPDATE recordings SET checkpoint_frames=-1", "bad recording checkpoint"}}) {
    SCOPED_TRACE(c.sql);
    exec(conn(), "PRAGMA foreign_keys = 0");
    exec(conn(), "DELETE FROM recording_inputs; DELETE FROM recordings");
    add_take(kRecording, {}, {"A"});
    exec(conn(), "PRAGMA ignore_check_constraints = 1");
    exec(conn(), c.sql);
    exec(conn(), "PRAGMA ignore_check_constraints = 0");
    EXPECT_EQ(corrupt_detail(recover()), c.detail);
  }
}

TEST_F(Recovery, SealedAndAttachedTakesAreNeverRetired) {
  seal_take(kRecording, {"A"}, 10);
  EXPECT_EQ(recovery::retire_empty_start(package, *db, kRecording), false);
  auto absent = recovery::retire_empty_start(package, *db, core::RecordingId::make());
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error(), core::EngineError(core::EngineError::SessionCorrupt{"recording intent absent"}));
}

TEST_F(Recovery, RetiringAnEmptyStartKeepsAnEarlierFailureCode) {
  add_take(kRecording, {.state = "interrupted", .failure = "bounded recording sink overrun"}, {"A"});
  write_file(kRecording, 0, 0);
  EXPECT_EQ(recovery::retire_empty_start(package, *db, kRecording), true);
  EXPECT_EQ(recordings(),
            "'" + kRecording.to_string() + "'|'failed_start'|0|0|0|NULL|'bounded recording sink overrun'|1\n");
  EXPECT_EQ(recovery::retire_empty_start(package, *db, kRecording), true);
}

class Inspection : public Recovery {
 protected:
  RecordingInspection inspect() {
    db.reset();  // the inspection opens its own connection
    return recovery::inspect(package);
  }
};

TEST_F(Inspection, AProjectWithoutRecordingsIsAbsentUnlessMediaIsThere) {
  EXPECT_EQ(inspect(), RecordingInspection::absent);
  fs::create_directories(package / "media/recordings");
  EXPECT_EQ(inspect(), RecordingInspection::absent);
  fs::create_directory(package / "media/recordings/leftover");
  EXPECT_EQ(inspect(), RecordingInspection::unknown);
}

TEST_F(Inspection, ARecordingWorthKeepingIsRetained) {
  add_take(kRecording, {}, {"A"});
  EXPECT_EQ(inspect(), RecordingInspection::retain);
}

TEST_F(Inspection, SeveralRecordingsAreRetained) {
  failed_start();
  add_take(core::RecordingId::make(), {.state = "failed_start"}, {"A"});
  EXPECT_EQ(inspect(), RecordingInspection::retain);
}

TEST_F(Inspection, OnlyAProvenFailedStartMayBeDiscarded) {
  failed_start();
  EXPECT_EQ(inspect(), RecordingInspection::proved_empty_failed_start);
  write_file(kRecording, 0, 1);
  EXPECT_EQ(inspect(), RecordingInspection::unknown);
}

TEST(InspectionOfOddPackages, OldOrMissingDatabases) {
  TempDir dir;
  EXPECT_EQ(recovery::inspect(dir.path()), RecordingInspection::unknown);
  build_at(dir / "session.sqlite", 6);
  EXPECT_EQ(recovery::inspect(dir.path()), RecordingInspection::absent);
}

}  // namespace
}  // namespace dravenil::session::testing
