#include <gtest/gtest.h>

#include "recording/summaries.h"
#include "recording/validated_media.h"
#include "recording_fixture.h"

namespace dravenil::session::testing {
namespace {

using core::RecordingSourceContent;
using core::RecordingSourceState;
using recording::load_summaries;

using RecordingSummaries = RecordedPackage;

std::string corrupt_detail(const core::EngineError& error) {
  const auto* corrupt = error.get_if<core::EngineError::SessionCorrupt>();
  return corrupt != nullptr ? corrupt->detail : "not corrupt: " + error.message();
}

TEST_F(RecordingSummaries, EachStateShowsWhatItHoldsAndWhetherItNeedsRecovery) {
  struct Case {
    const char* state;
    std::optional<std::int64_t> usable;
    RecordingSourceContent content;
    bool requires_recovery;
  };
  const std::vector<Case> cases{
      {"prepared", std::nullopt, RecordingSourceContent::unknown, true},
      {"recording", std::nullopt, RecordingSourceContent::unknown, true},
      {"interrupted", std::nullopt, RecordingSourceContent::unknown, true},
      {"sealed", 480, RecordingSourceContent::audio, false},
      {"attached", 480, RecordingSourceContent::audio, false},
      {"failed_start", std::nullopt, RecordingSourceContent::empty, false},
  };
  std::vector<core::RecordingId> ids;
  for (const auto& c : cases) {
    ids.push_back(core::RecordingId::make());
    add_take(ids.back(),
             {.state = c.state,
              .rate = 44100,
              .captured = 500,
              .written = 480,
              .checkpoint = 400,
              .usable = c.usable,
              .failure = std::string(c.state) == "interrupted" ? std::optional<std::string>("native.no_progress")
                                                               : std::nullopt},
             {"A", "B"});
  }
  auto summaries = load_summaries(conn());
  ASSERT_TRUE(summaries.has_value()) << summaries.error().message();
  ASSERT_EQ(summaries->size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].state);
    const auto& s = (*summaries)[i];
    EXPECT_EQ(s.id, ids[i]);
    EXPECT_EQ(core::to_name(s.state), cases[i].state);
    EXPECT_EQ(s.route_count, 2);
    EXPECT_EQ(s.checkpoint.value, 400U);
    EXPECT_EQ(s.usable.has_value(), cases[i].usable.has_value());
    EXPECT_EQ(s.source_content, cases[i].content);
    EXPECT_EQ(s.requires_recovery, cases[i].requires_recovery);
    EXPECT_EQ(s.started_utc, 1700000000U);
    EXPECT_EQ(s.rate.value, 44100U);
    EXPECT_EQ(s.failure.has_value(), i == 2);
  }
}

TEST_F(RecordingSummaries, StartTimesThatAreNotPlainNumbersShowZero) {
  const std::vector<std::pair<std::string, std::uint64_t>> cases{{"1700000000", 1700000000},
                                                                 {"+42", 42},
                                                                 {"2024-01-01T00:00:00Z", 0},
                                                                 {"", 0},
                                                                 {"-5", 0},
                                                                 {"18446744073709551615", 18446744073709551615ULL},
                                                                 {"18446744073709551616", 0}};
  for (const auto& [text, _] : cases) add_take(core::RecordingId::make(), {.started = text}, {"Mic"});
  auto summaries = load_summaries(conn());
  ASSERT_TRUE(summaries.has_value()) << summaries.error().message();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ((*summaries)[i].started_utc, cases[i].second) << cases[i].first;
  }
}

TEST_F(RecordingSummaries, PendingCuesAreLeftOutAndUnavailableOnesFlagged) {
  add_take(kRecording, {}, {"Mic"});
  add_cue(kRecording, 3, 900, "unavailable");
  add_cue(kRecording, 1, 100, "normal");
  add_cue(kRecording, 2, 500, "pending");
  auto summaries = load_summaries(conn());
  ASSERT_TRUE(summaries.has_value()) << summaries.error().message();
  const std::vector<core::RecordingCue> expected{{1, core::Frames{100}, false}, {3, core::Frames{900}, true}};
  EXPECT_EQ(summaries->front().cues, expected);
}

// Every malformed row fails the whole list with its own reason. The schema
// keeps most of these out, so they are planted with its checks switched off.
TEST_F(RecordingSummaries, AMalformedRowFailsTheLoad) {
  struct Case {
    const char* name;
    std::string sql;
    std::string detail;
  };
  const auto id = kRecording.to_string();
  const std::vector<Case> cases{
      {"sealed without usable extent", "UPDATE recordings SET state='sealed'",
       "recording summary usable extent disagrees with state"},
      {"failed start with a usable extent", "UPDATE recordings SET state='failed_start', usable_frames=5",
       "recording summary usable extent disagrees with state"},
      {"no inputs", "DELETE FROM recording_inputs", "bad recording summary route count"},
      {"not a UUID", "UPDATE recordings SET id='take-1'; UPDATE recording_inputs SET recording_id='take-1'",
       "bad recording summary id"},
      {"unknown state", "UPDATE recordings SET state='lost'", "bad recording summary state"},
      {"negative checkpoint", "UPDATE recordings SET checkpoint_frames=-1", "bad recording summary checkpoint"},
      {"negative usable", "UPDATE recordings SET state='sealed', usable_frames=-1",
       "bad recording summary usable extent"},
      {"rate past 32 bits", "UPDATE recordings SET session_rate=4294967296", "bad recording summary rate"},
      {"cue number past 32 bits", "INSERT INTO recording_cues VALUES('" + id + "',4294967296,'rq','5','normal')",
       "bad recording cue number"},
      {"negative cue frame", "INSERT INTO recording_cues VALUES('" + id + "',1,'rq',-1,'normal')",
       "bad recording cue frame"},
  };
  exec(conn(), "PRAGMA foreign_keys = 0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec(conn(), "DELETE FROM recording_cues; DELETE FROM recording_inputs; DELETE FROM recordings");
    add_take(kRecording, {}, {"Mic"});
    exec(conn(), "PRAGMA ignore_check_constraints = 1");
    exec(conn(), c.sql);
    exec(conn(), "PRAGMA ignore_check_constraints = 0");
    auto summaries = load_summaries(conn());
    ASSERT_FALSE(summaries.has_value());
    EXPECT_EQ(corrupt_detail(summaries.error()), c.detail);
  }
}

using RecordedMedia = RecordedPackage;

TEST_F(RecordedMedia, OnlyTheInputsOwnFilesAreItsMedia) {
  seal_take(kRecording, {"Host", "Guest"}, 100);
  const db::TrackOrigin origin{kRecording, 1, core::Frames{100}};
  const auto media = package / "media";
  const auto sealed_hash = recording::source::hash(file(kRecording, 1, true));
  ASSERT_TRUE(sealed_hash.has_value());
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string outcome;
  };
  const auto rel = [&](bool sealed) { return recording::source::relative(kRecording, 1, sealed); };
  const std::vector<Case> cases{
      {"sealed file", media / rel(true), "ok"},
      {"source file", media / rel(false), "ok"},
      {"with a current-folder step", media / "." / rel(true), "ok"},
      {"another input's file", file(kRecording, 0, true), "recorded source path escapes membership"},
      {"climbing out and back", media / "recordings" / ".." / rel(true), "recorded source path escapes membership"},
      {"outside the package", dir / "elsewhere.caf", "recorded source path escapes membership"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = recording::validated_media(package, origin, c.path, std::nullopt);
    EXPECT_EQ(checked ? "ok" : corrupt_detail(checked.error()), c.outcome);
  }
  EXPECT_TRUE(recording::validated_media(package, std::nullopt, dir / "anything", std::nullopt).has_value());
  EXPECT_TRUE(recording::validated_media(package, origin, media / rel(true), *sealed_hash).has_value());
}

TEST_F(RecordedMedia, AChangedOrLinkedFileIsRefused) {
  seal_take(kRecording, {"Host"}, 100);
  const db::TrackOrigin origin{kRecording, 0, core::Frames{100}};
  const auto sealed = file(kRecording, 0, true);
  auto hash = recording::source::hash(sealed);
  ASSERT_TRUE(hash.has_value());
  std::ofstream(sealed, std::ios::app | std::ios::binary) << "more";
  auto changed = recording::validated_media(package, origin, sealed, *hash);
  ASSERT_FALSE(changed.has_value());
  const auto* unreadable = changed.error().get_if<core::EngineError::MediaUnreadable>();
  ASSERT_NE(unreadable, nullptr);
  EXPECT_EQ(unreadable->reason, "recorded source hash differs from sealed membership");

  std::filesystem::rename(sealed, dir / "moved.caf");
  std::filesystem::create_symlink(dir / "moved.caf", sealed);
  auto linked = recording::validated_media(package, origin, sealed, std::nullopt);
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().message(),
            fmt::format("file system error at {}: recording source path is a symlink", sealed.string()));
}

}  // namespace
}  // namespace dravenil::session::testing
