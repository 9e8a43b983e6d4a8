// The studio's rows: switches of the project row and the processed-cache records,
// read with every check and written as a whole list.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/studio.h"
#include "db_fixture.h"
#include "project_fixture.h"
#include "studio_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::StudioCacheState;
using core::StudioStage;
namespace studio_rows = db::studio;

class StudioRows : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    insert_studio_track(conn(), 1);
    insert_studio_track(conn(), 2);
  }

  // Writes inside a transaction and commits only when every record was written.
  std::expected<void, db::SqlError> write(const std::vector<core::StudioRecord>& list) {
    auto tx = db->transaction();
    EXPECT_TRUE(tx.has_value());
    auto written = studio_rows::write_records(tx->conn(), list);
    if (!written) return written;
    return tx->commit();
  }

  std::string only_error(std::string_view sql) {
    exec(conn(), sql);
    auto read = studio_rows::records(conn());
    EXPECT_FALSE(read.has_value()) << sql;
    return read ? "" : read.error().message();
  }
};

TEST_F(StudioRows, NewProjectHasDefaultSwitchesAndNoRecords) {
  auto settings = studio_rows::settings(conn());
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(*settings, core::StudioSettings{});
  EXPECT_EQ(settings->cleanup_amount, core::CleanupAmount::medium);
  auto list = studio_rows::records(conn());
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
}

TEST_F(StudioRows, SwitchesRoundTripAndBadValuesAreRefused) {
  const core::StudioSettings on{true, core::CleanupAmount::light, true};
  ASSERT_TRUE(studio_rows::write_settings(conn(), on).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT cleanup_amount FROM session"), "light");
  EXPECT_EQ(*studio_rows::settings(conn()), on);

  struct Case {
    std::string_view sql;
    std::string_view detail;
  };
  const std::vector<Case> cases{
      {"UPDATE session SET cleanup_on = 2", "invalid Studio switch"},
      {"UPDATE session SET levels_on = -1", "invalid Studio switch"},
      {"UPDATE session SET cleanup_amount = 'Medium'", "invalid Studio amount"},
      {"UPDATE session SET cleanup_amount = 'strong'", "invalid Studio amount"},
  };
  // The table refuses these values itself; a damaged or foreign file may hold them.
  exec(conn(), "PRAGMA ignore_check_constraints = 1");
  for (const auto& c : cases) {
    ASSERT_TRUE(studio_rows::write_settings(conn(), on).has_value());
    exec(conn(), c.sql);
    auto read = studio_rows::settings(conn());
    ASSERT_FALSE(read.has_value()) << c.sql;
    EXPECT_EQ(read.error(), core::EngineError(core::EngineError::SessionCorrupt{std::string(c.detail)})) << c.sql;
  }
}

TEST_F(StudioRows, RecordsRoundTripInTrackStageStateOrder) {
  auto pending = studio_record(2, StudioStage::processed, StudioCacheState::pending, 9, 4);
  pending.balance_id = filled_hash(0xbb);
  pending.figures.lanes.push_back({std::nullopt, 1.0, -3.0, 3.0});
  pending.figures.live_gain = true;
  const auto cleaned = studio_record(2, StudioStage::cleaned, StudioCacheState::effective, 8);
  const auto effective = studio_record(2, StudioStage::processed, StudioCacheState::effective, 7);
  const auto other = studio_record(1, StudioStage::cleaned, StudioCacheState::pending, 6);
  ASSERT_TRUE(write({pending, cleaned, effective, other}).has_value());

  auto list = studio_rows::records(conn());
  ASSERT_TRUE(list.has_value()) << list.error().message();
  // Track ids compare as text; within a track cleaned comes before processed and
  // effective before pending.
  std::vector<core::StudioRecord> expected{pending, cleaned, effective, other};
  std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    auto key = [](const core::StudioRecord& r) {
      return std::tuple(r.track_id.to_string(), std::string(core::to_name(r.stage)),
                        std::string(core::to_name(r.state)));
    };
    return key(a) < key(b);
  });
  EXPECT_EQ(*list, expected);

  ASSERT_TRUE(write({}).has_value());
  EXPECT_EQ(scalar(conn(), "SELECT COUNT(*) FROM processed_caches"), 0);
}

TEST_F(StudioRows, FailedWriteLeavesTheTableAsItWas) {
  const auto kept = effective_processed(1, 3);
  ASSERT_TRUE(write({kept}).has_value());

  auto huge = effective_processed(2, 4);
  huge.job_generation = std::uint64_t{1} << 63;
  EXPECT_FALSE(write({huge}).has_value());
  // Two records of one track, stage and state break the table's uniqueness rule.
  EXPECT_FALSE(write({effective_processed(2, 4), effective_processed(2, 5)}).has_value());

  auto list = studio_rows::records(conn());
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, std::vector{kept});

  auto largest = effective_processed(2, 4);
  largest.job_generation = std::numeric_limits<std::int64_t>::max();
  ASSERT_TRUE(write({largest}).has_value());
  EXPECT_EQ(studio_rows::records(conn())->front().job_generation, largest.job_generation);
}

TEST_F(StudioRows, EachBadColumnIsRefusedWithItsDetail) {
  const std::string track = studio_track(1).to_string();
  const std::string key = filled_hash(3).to_string();
  const std::string good_findings = R"({"hum_fundamental_hz":null,"room_noise":"Found"})";
  struct Case {
    std::string values;  // key, track_id, stage, state, findings, figures, engine, generation, balance
    std::string detail;
  };
  auto row = [&](std::string k, std::string t, std::string stage, std::string state, std::string findings,
                 std::string gen, std::string balance) {
    return "'" + k + "','" + t + "','" + stage + "','" + state + "','" + findings + "','{}','e'," + gen + "," + balance;
  };
  // The table's own checks are dropped so that rows an older or damaged engine
  // could have left behind can be stored.
  exec(conn(), "DROP TABLE processed_caches");
  exec(conn(),
       "CREATE TABLE processed_caches (key TEXT, track_id TEXT, stage TEXT, state TEXT, findings "
       "TEXT, figures TEXT, engine_identity TEXT, job_generation INTEGER, balance_id TEXT)");
  const std::vector<Case> cases{
      {row("xyz", track, "cleaned", "pending", good_findings, "1", "NULL"), "tracks.content_hash is not a BLAKE3 hash"},
      {row(key, "t1", "cleaned", "pending", good_findings, "1", "NULL"), "processed_caches.track_id is not a UUID"},
      {row(key, track, "Cleaned", "pending", good_findings, "1", "NULL"), "invalid Studio cache stage"},
      {row(key, track, "cleaned", "done", good_findings, "1", "NULL"), "invalid Studio cache state"},
      {row(key, track, "cleaned", "pending", good_findings, "-1", "NULL"), "negative Studio generation"},
      {row(key, track, "cleaned", "pending", good_findings, "1", "''"), "tracks.content_hash is not a BLAKE3 hash"},
  };
  for (const auto& c : cases) {
    exec(conn(), "DELETE FROM processed_caches");
    EXPECT_EQ(only_error("INSERT INTO processed_caches VALUES (" + c.values + ")"),
              core::EngineError(core::EngineError::SessionCorrupt{c.detail}).message())
        << c.values;
  }
  exec(conn(), "DELETE FROM processed_caches");
  const std::string bad_json =
      only_error("INSERT INTO processed_caches VALUES (" +
                 row(key, track, "cleaned", "pending", R"({"room_noise":"found"})", "1", "NULL") + ")");
  EXPECT_NE(bad_json.find("unknown variant"), std::string::npos) << bad_json;
  exec(conn(), "DELETE FROM processed_caches");
  EXPECT_FALSE(only_error("INSERT INTO processed_caches VALUES (" +
                          row(key, track, "cleaned", "pending", good_findings, "1.5", "NULL") + ")")
                   .empty());
}

TEST(StudioRowsOld, BeforeTheStudioAndWithoutTheTableEverythingReadsEmpty) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  build_at(path, 5);
  {
    Connection conn = open_plain(path);
    EXPECT_EQ(*db::studio::settings(conn), core::StudioSettings{});
    EXPECT_TRUE(db::studio::records(conn)->empty());
  }
  TempDir later;
  const auto path6 = later / "session.sqlite";
  build_at(path6, 6);
  Connection conn = open_plain(path6);
  exec(conn, "DROP TABLE processed_caches");
  auto list = db::studio::records(conn);
  ASSERT_TRUE(list.has_value()) << list.error().message();
  EXPECT_TRUE(list->empty());
}

}  // namespace
}  // namespace dravenil::session::testing
