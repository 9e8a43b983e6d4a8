#include <gtest/gtest.h>

#include <fstream>

#include "open_session_fixture.h"
#include "recording/duplicate_source.h"
#include "recording/summaries.h"
#include "recording_fixture.h"
#include "track_rows.h"

namespace dravenil::session::testing {
namespace {

using RecordingInSession = OpenSession;

void insert_take(Open& open, const std::string& state) {
  exec(open.db.conn(), fmt::format("INSERT INTO recordings(id,request_id,state,session_rate,started_utc) "
                                   "VALUES('{}','{}','{}',48000,'1700000000')",
                                   kRecording.to_string(), core::RequestId::make().to_string(), state));
  exec(open.db.conn(), fmt::format("INSERT INTO recording_inputs(recording_id,ordinal,name,source_path) "
                                   "VALUES('{}',0,'Mic','{}')",
                                   kRecording.to_string(), recording::source::relative(kRecording, 0, false)));
}

TEST_F(RecordingInSession, PublishedSummariesReachTheOpenStateAndTheSnapshot) {
  with_open([&](Open& open) {
    insert_take(open, "recording");
    ASSERT_TRUE(recording::publish_summaries(session->core().snapshots(), open).has_value());
    ASSERT_EQ(open.recordings.size(), 1U);
    EXPECT_EQ(open.recordings.front().id, kRecording);
    EXPECT_EQ(session->core().snapshots().load().recordings, open.recordings);

    // A row that cannot be read leaves both lists as they were.
    exec(open.db.conn(), "UPDATE recordings SET state='sealed'");
    auto refused = recording::publish_summaries(session->core().snapshots(), open);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "session database is corrupt: recording summary usable extent disagrees with state");
    EXPECT_EQ(open.recordings.front().state, core::RecordingSourceState::recording);
    EXPECT_EQ(session->core().snapshots().load().recordings, open.recordings);
  });
}

TEST_F(RecordingInSession, AnImportedCopyOfARecordedSourceStandsInForTheProbe) {
  const auto copy = dir / "Take.CAF";
  std::ofstream(copy, std::ios::binary) << "recorded bytes";
  auto hash = recording::source::hash(copy);
  ASSERT_TRUE(hash.has_value());
  with_open([&](Open& open) {
    auto track = recorded_row(0, 96000);
    track.content_hash = *hash;
    ASSERT_TRUE(track.insert(open.db.conn()).has_value());
  });
  auto found = recording::duplicate_source_info(session->core(), copy);
  ASSERT_TRUE(found.has_value()) << found.error().message();
  EXPECT_EQ(*found, (audio::MediaShape{1, 96000, 48000}));

  // Other names are not looked at; other content is no duplicate.
  EXPECT_EQ(recording::duplicate_source_info(session->core(), dir / "missing.mp3"), std::nullopt);
  const auto other = dir / "other.caf";
  std::ofstream(other, std::ios::binary) << "other bytes";
  EXPECT_EQ(recording::duplicate_source_info(session->core(), other), std::nullopt);
  EXPECT_TRUE(
      recording::duplicate_source_info(session->core(), dir / "missing.caf").error().is<core::EngineError::IoError>());
}

}  // namespace
}  // namespace dravenil::session::testing
