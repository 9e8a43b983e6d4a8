#include <gtest/gtest.h>

#include <array>

#include <sqlite3.h>

#include "db/errors.h"
#include "db/recording_rows.h"
#include "recording_fixture.h"
#include "track_rows.h"

namespace dravenil::session::testing {
namespace {

namespace rows = db::recording_rows;

using RecordingRows = RecordedPackage;

TEST_F(RecordingRows, CensusOfAProjectWithoutRecordingsIsOneRowOfNothing) {
  auto census = rows::census(conn());
  ASSERT_TRUE(census.has_value()) << census.error().message;
  EXPECT_EQ(census->count, 0);
  EXPECT_FALSE(census->least_id || census->least_state || census->least_rate);
  EXPECT_EQ(rows::any(conn()), false);

  add_take(kRecording, {.state = "failed_start", .rate = 44100}, {"Mic"});
  census = rows::census(conn());
  ASSERT_TRUE(census.has_value());
  EXPECT_EQ(census->count, 1);
  EXPECT_EQ(census->least_id, kRecording.to_string());
  EXPECT_EQ(census->least_state, "failed_start");
  EXPECT_EQ(census->least_rate, 44100);
  EXPECT_EQ(rows::any(conn()), true);
}

TEST_F(RecordingRows, AMissingRowIsItsOwnFailure) {
  auto state = rows::state(conn(), kRecording);
  ASSERT_FALSE(state.has_value());
  EXPECT_TRUE(rows::is_no_rows(state.error()));
  EXPECT_TRUE(rows::is_no_rows(rows::native_receipt(conn(), kRecording).error()));
  EXPECT_TRUE(rows::is_no_rows(rows::recorded_source(conn(), hash_of_text("x")).error()));

  add_take(kRecording, {.state = "interrupted", .captured = 9, .written = 7, .checkpoint = 5}, {"Mic"});
  EXPECT_EQ(rows::state(conn(), kRecording), "interrupted");
  auto stored = rows::state_and_rate(conn(), kRecording);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->session_rate, 48000);
  auto counters = rows::counters(conn(), kRecording);
  ASSERT_TRUE(counters.has_value());
  EXPECT_EQ((std::array{counters->captured, counters->written, counters->checkpoint}),
            (std::array<std::int64_t, 3>{9, 7, 5}));
  EXPECT_FALSE(counters->usable.has_value());
}

TEST_F(RecordingRows, RecordedSourceIsTheFirstRecordedTrackWithTheContent) {
  const auto later = core::RecordingId::make();
  auto first = recorded_row(0, 4800);
  auto second = recorded_row(1, 9600);
  second.content_hash = first.content_hash;
  second.origin->recording_id = later;
  second.id = core::TrackId::from_recording(later, 1);
  second.source_rate = core::SampleRate{44100};
  auto imported = imported_row("imported", std::nullopt);
  imported.content_hash = first.content_hash;
  for (const auto* row : {&imported, &second, &first}) ASSERT_TRUE(row->insert(conn()).has_value());
  // The imported track comes first in track order but never answers.
  auto found = rows::recorded_source(conn(), first.content_hash);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(found->source_rate, 44100);
  EXPECT_EQ(found->usable_frames, 9600);

  EXPECT_EQ(rows::track_count(conn(), kTake), 1);
  EXPECT_EQ(rows::attached_track(conn(), first.id, kTake), true);
  EXPECT_EQ(rows::attached_track(conn(), first.id, later), false);
}

TEST_F(RecordingRows, ParametersAreCountedBeforeStepping) {
  const std::string sql = "SELECT EXISTS(SELECT 1 FROM tracks WHERE id=?1 AND recording_id=?2)";
  const std::array<std::string, 3> three{"a", "b", "c"};
  for (std::size_t given : {1U, 3U}) {
    auto stmt = rows::first_row(conn(), sql, std::span(three).first(given));
    ASSERT_FALSE(stmt.has_value());
    EXPECT_FALSE(rows::is_no_rows(stmt.error()));
    EXPECT_EQ(stmt.error().message, fmt::format("the statement takes 2 parameters, {} given", given));
  }
  EXPECT_TRUE(rows::first_row(conn(), sql, std::span(three).first(2)).has_value());
}

TEST_F(RecordingRows, NativePlanRowsReadTheirOptionalColumns) {
  add_take(kRecording, {}, {"Mic"});
  exec(conn(), fmt::format("INSERT INTO recording_native(recording_id,generation,planned,active,first_fault) "
                           "VALUES('{}',3,'{{}}',NULL,'native.no_progress')",
                           kRecording.to_string()));
  auto receipt = rows::native_receipt(conn(), kRecording);
  ASSERT_TRUE(receipt.has_value()) << receipt.error().message;
  EXPECT_EQ(receipt->generation, 3);
  EXPECT_EQ(receipt->planned, "{}");
  EXPECT_FALSE(receipt->active.has_value());
  EXPECT_EQ(receipt->first_fault, "native.no_progress");
  auto plan = rows::native_plan(conn(), kRecording);
  ASSERT_TRUE(plan.has_value());
  EXPECT_FALSE(plan->first_fault.has_value());
}

TEST(RecordingCheckpoint, AFullDiskIsReportedAsMissingSpace) {
  const auto full = db::failure("/p/session.sqlite", db::SqlError{SQLITE_FULL, "database or disk is full"});
  EXPECT_EQ(full, core::EngineError(core::EngineError::InsufficientDiskSpace{4096, 0}));
  const auto other = db::failure("/p/session.sqlite", db::SqlError{SQLITE_IOERR_WRITE, "disk I/O error"});
  ASSERT_TRUE(other.is<core::EngineError::IoError>());
  EXPECT_EQ(other.message(), "file system error at /p/session.sqlite: disk I/O error");
}

}  // namespace
}  // namespace dravenil::session::testing
