// The project's workspace token and the tracks of its latest take.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/workspace.h"
#include "db_fixture.h"
#include "project_fixture.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::TakeTrack;
namespace rows = db::workspace;

class WorkspaceRows : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    exec(conn(), "PRAGMA ignore_check_constraints = ON");
  }

  void add_recording(const std::string& id) {
    exec(conn(), "INSERT INTO recordings (id, request_id, state, session_rate, started_utc) VALUES ('" + id +
                     "', 'rq-" + id + "', 'attached', 48000, '2024-01-01T00:00:00Z')");
  }
  void add_track(const std::string& recording, int ordinal, const std::string& name) {
    const std::string n = std::to_string(++order_);
    exec(conn(),
         "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, "
         "track_order, recording_id, recording_ordinal, usable_frames) VALUES ('t" +
             n + "', 'h" + n + "', '" + name + "', 'm" + n + "', 'rq', 48000, " + n + ", '" + recording + "', " +
             std::to_string(ordinal) + ", 100)");
  }

  std::optional<core::WorkspaceToken> token() {
    auto loaded = rows::load_workspace_token(conn());
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    return loaded.value_or(std::nullopt);
  }

  int order_ = 0;
};

TEST_F(WorkspaceRows, TheTokenIsWrittenReadAndCleared) {
  EXPECT_EQ(token(), std::nullopt);
  const auto written = *core::WorkspaceToken::parse("30000000-0000-4000-8000-000000000003");
  ASSERT_TRUE(rows::write_workspace_token(conn(), written).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT workspace_token FROM session"), "30000000-0000-4000-8000-000000000003");
  EXPECT_EQ(token(), std::optional(written));
  ASSERT_TRUE(rows::write_workspace_token(conn(), std::nullopt).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT quote(workspace_token) FROM session"), "NULL");
  EXPECT_EQ(token(), std::nullopt);
}

TEST_F(WorkspaceRows, ABadTokenOrAMissingRowIsCorrupt) {
  exec(conn(), "UPDATE session SET workspace_token = 'ws-1'");
  EXPECT_EQ(rows::load_workspace_token(conn()).error(),
            EngineError(EngineError::SessionCorrupt{"session.workspace_token is not a UUID"}));
  exec(conn(), "DELETE FROM session");
  EXPECT_EQ(rows::load_workspace_token(conn()).error(),
            EngineError(EngineError::SessionCorrupt{"the session row is missing"}));
}

TEST_F(WorkspaceRows, OnlyTheLatestTakesTracksAreListedByOrdinal) {
  EXPECT_EQ(rows::load_take_tracks(conn()), std::vector<TakeTrack>{});
  add_recording("r1");
  add_track("r1", 0, "Old");
  add_recording("r2");
  // The latest take's inputs are not tracks yet.
  EXPECT_EQ(rows::load_take_tracks(conn()), std::vector<TakeTrack>{});
  add_track("r2", 2, "Guest");
  add_track("r2", 0, "Host");
  add_track("r2", 1, "Cohost");
  EXPECT_EQ(rows::load_take_tracks(conn()), (std::vector<TakeTrack>{{0, "Host"}, {1, "Cohost"}, {2, "Guest"}}));
}

TEST_F(WorkspaceRows, AnOrdinalBeyondEightBitsIsCorrupt) {
  add_recording("r1");
  add_track("r1", 256, "Wide");
  EXPECT_EQ(rows::load_take_tracks(conn()).error(),
            EngineError(EngineError::SessionCorrupt{"tracks.recording_ordinal is out of range"}));
  exec(conn(), "UPDATE tracks SET recording_ordinal = -1");
  EXPECT_EQ(rows::load_take_tracks(conn()).error(),
            EngineError(EngineError::SessionCorrupt{"tracks.recording_ordinal is out of range"}));
  exec(conn(), "UPDATE tracks SET recording_ordinal = 255");
  EXPECT_EQ(rows::load_take_tracks(conn()), (std::vector<TakeTrack>{{255, "Wide"}}));
}

}  // namespace
}  // namespace dravenil::session::testing
