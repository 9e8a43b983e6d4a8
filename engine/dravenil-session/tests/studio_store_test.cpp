// The studio store: switches and records written together, effective records
// dropped and retired, retired caches collected, and the store's projection.

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "db/studio.h"
#include "db_fixture.h"
#include "processing/cache_retirement.h"
#include "processing/store.h"
#include "project_fixture.h"
#include "studio_fixture.h"

namespace dravenil::session::testing {
namespace {

using core::StudioCacheState;
using core::StudioStage;
using processing::store::Store;

// Cache files that are deleted at once unless a reader holds them.
class FakeCaches : public processing::CacheRetirement {
 public:
  std::expected<bool, processing::StudioError> retire_record(const core::StudioRecord& record) override {
    asked.push_back(record.key);
    if (failure) return std::unexpected(*failure);
    if (in_use.contains(record.key)) return false;
    deleted.push_back(record.key);
    return true;
  }

  std::set<core::ContentHash> in_use;
  std::optional<processing::StudioError> failure;
  std::vector<core::ContentHash> asked;
  std::vector<core::ContentHash> deleted;
};

class StudioStore : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    insert_studio_track(conn(), 1);
    insert_studio_track(conn(), 2);
  }

  std::vector<core::StudioRecord> stored() {
    auto list = db::studio::records(conn());
    EXPECT_TRUE(list.has_value());
    return list.value_or(std::vector<core::StudioRecord>{});
  }

  Store store;
  FakeCaches caches;
};

TEST_F(StudioStore, FreshStoreHoldsNothingWithTheDefaultSwitches) {
  EXPECT_TRUE(store.records.empty());
  EXPECT_TRUE(store.retired.empty());
  EXPECT_FALSE(store.engine_identity);
  EXPECT_EQ(store.switches, core::StudioSettings{});
  EXPECT_EQ(store.switches.cleanup_amount, core::CleanupAmount::medium);
  EXPECT_EQ(store.available_capacity, 0u);
}

TEST_F(StudioStore, CommitWritesSwitchesAndRecordsTogether) {
  const std::vector records{effective_processed(1, 3),
                            studio_record(2, StudioStage::cleaned, StudioCacheState::pending, 4)};
  const core::StudioSettings on{true, core::CleanupAmount::light, true};
  ASSERT_TRUE(processing::store::commit(store, *db, records, on).has_value());
  EXPECT_EQ(store.records, records);
  EXPECT_EQ(store.switches, on);
  EXPECT_EQ(*db::studio::settings(conn()), on);
  EXPECT_EQ(stored().size(), 2u);

  // An empty list empties the table and still writes the switches.
  ASSERT_TRUE(processing::store::commit(store, *db, {}, core::StudioSettings{}).has_value());
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(*db::studio::settings(conn()), core::StudioSettings{});
  EXPECT_TRUE(store.records.empty());
}

TEST_F(StudioStore, FailedCommitLeavesMemoryAndTableAsTheyWere) {
  const std::vector records{effective_processed(1, 3)};
  ASSERT_TRUE(processing::store::commit(store, *db, records, kLevels).has_value());
  const Store before = store;

  // Two effective processed records of one track break the table's rule.
  auto refused = processing::store::commit(store, *db, {effective_processed(2, 5), effective_processed(2, 6)},
                                           core::StudioSettings{});
  ASSERT_FALSE(refused.has_value());
  const auto* io = refused.error().get_if<core::EngineError::IoError>();
  ASSERT_NE(io, nullptr) << refused.error().message();
  EXPECT_EQ(io->path, (dir / "session.sqlite").string());
  EXPECT_EQ(store, before);
  EXPECT_EQ(stored(), records);
  EXPECT_EQ(*db::studio::settings(conn()), kLevels);
}

TEST_F(StudioStore, FullDatabaseIsReportedAsMissingSpace) {
  const Store before = store;
  const std::int64_t pages = scalar(conn(), "PRAGMA page_count");
  exec(conn(), "PRAGMA max_page_count = " + std::to_string(pages));
  std::vector<core::StudioRecord> records{effective_processed(1, 3)};
  records.front().engine_identity = std::string(64 * 1024, 'x');
  auto refused = processing::store::commit(store, *db, records, kLevels);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::InsufficientDiskSpace{4096, 0}));
  EXPECT_EQ(store, before);
}

TEST_F(StudioStore, DropEffectiveRetiresOnlyEffectiveProcessedRecords) {
  const auto effective = effective_processed(1, 3);
  const auto pending = studio_record(1, StudioStage::processed, StudioCacheState::pending, 4);
  const auto cleaned = studio_record(2, StudioStage::cleaned, StudioCacheState::effective, 5);
  const auto other = effective_processed(2, 6);
  ASSERT_TRUE(processing::store::commit(store, *db, {effective, pending, cleaned, other}, kLevels));
  store.balance_id = filled_hash(0xb0);
  store.lanes_identity = filled_hash(0x1a);
  caches.in_use.insert(other.key);  // a preview still plays it

  ASSERT_TRUE(processing::store::drop_effective(store, *db, caches).has_value());
  EXPECT_EQ(store.records, (std::vector{pending, cleaned}));
  EXPECT_EQ(stored().size(), 2u);
  EXPECT_EQ(store.switches, kLevels);
  EXPECT_FALSE(store.balance_id);
  EXPECT_FALSE(store.lanes_identity);
  EXPECT_EQ(caches.deleted, std::vector{effective.key});
  EXPECT_EQ(store.retired, std::vector{other});

  // Once the preview lets go, a later collection deletes it.
  caches.in_use.clear();
  ASSERT_TRUE(processing::store::collect_retired(store, caches).has_value());
  EXPECT_TRUE(store.retired.empty());
  EXPECT_EQ(caches.deleted, (std::vector{effective.key, other.key}));
}

TEST_F(StudioStore, DropEffectiveWithoutEffectiveRecordsRetiresNothing) {
  const std::vector records{studio_record(1, StudioStage::processed, StudioCacheState::pending, 4)};
  ASSERT_TRUE(processing::store::commit(store, *db, records, kLevels));
  ASSERT_TRUE(processing::store::drop_effective(store, *db, caches).has_value());
  EXPECT_EQ(store.records, records);
  EXPECT_EQ(stored(), records);
  EXPECT_TRUE(store.retired.empty());
  EXPECT_TRUE(caches.asked.empty());
}

TEST_F(StudioStore, FailedDropChangesNothing) {
  ASSERT_TRUE(processing::store::commit(store, *db, {effective_processed(1, 3)}, kLevels));
  store.balance_id = filled_hash(0xb0);
  const Store before = store;
  exec(conn(), "DROP TABLE processed_caches");
  auto failed = processing::store::drop_effective(store, *db, caches);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(store, before);
  EXPECT_TRUE(caches.asked.empty());
}

TEST_F(StudioStore, RetirementErrorStopsTheWalkAndKeepsTheList) {
  store.retired = {effective_processed(1, 3), effective_processed(2, 4)};
  const auto before = store.retired;
  struct Case {
    processing::StudioError error;
    core::EngineError expected;
  };
  const std::vector<Case> cases{
      {processing::StudioError::io("/p/cache.nosync/x.f32", std::make_error_code(std::errc::permission_denied)),
       core::EngineError::IoError{"/p/cache.nosync/x.f32",
                                  std::make_error_code(std::errc::permission_denied).message()}},
      {processing::StudioError::other("audio contains NaN or infinity"),
       core::EngineError::RenderFailed{"audio contains NaN or infinity"}},
  };
  for (const auto& c : cases) {
    caches.failure = c.error;
    caches.asked.clear();
    auto failed = processing::store::collect_retired(store, caches);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), c.expected);
    EXPECT_EQ(caches.asked.size(), 1u);
    EXPECT_EQ(store.retired, before);
  }
}

TEST(StudioProjection, TracksShowTheirEffectiveRecordInTrackOrder) {
  Store store;
  store.switches = core::StudioSettings{true, core::CleanupAmount::light, false};
  auto effective = effective_processed(2, 3);
  effective.balance_id = filled_hash(0xb0);
  effective.figures.lanes = {{std::nullopt, std::nullopt, -1.0, 1.0},
                             {core::ParticipantId::make(), 2.0, std::nullopt, std::nullopt}};
  store.records = {studio_record(2, StudioStage::processed, StudioCacheState::pending, 9),
                   studio_record(1, StudioStage::cleaned, StudioCacheState::effective, 8), effective};
  const std::vector tracks{studio_track(2), studio_track(1)};

  const core::StudioSnapshot shown = processing::store::projection(store, tracks, std::nullopt);
  EXPECT_TRUE(shown.cleanup_on);
  EXPECT_EQ(shown.cleanup_amount, "light");
  EXPECT_FALSE(shown.levels_on);
  EXPECT_EQ(shown.generation, 0u);
  EXPECT_FALSE(shown.running);
  EXPECT_EQ(shown.badge, core::StudioBadge{});
  EXPECT_EQ(shown.preview, core::StudioPreview{});
  ASSERT_EQ(shown.tracks.size(), 2u);

  const core::StudioTrackSnapshot& first = shown.tracks[0];
  EXPECT_EQ(first.track, studio_track(2));
  EXPECT_EQ(first.key, effective.key);
  EXPECT_EQ(first.balance, effective.balance_id);
  EXPECT_TRUE(std::holds_alternative<core::StudioTrackState::Published>(first.state.value));
  ASSERT_TRUE(first.figures);
  EXPECT_EQ(first.figures->hum_hz, 50.0);
  EXPECT_EQ(first.figures->room_noise, true);
  EXPECT_TRUE(first.figures->room_noise_reduced);  // -60 to -66 dBFS
  EXPECT_EQ(first.figures->lift_db, 2.0);
  ASSERT_EQ(first.figures->lanes.size(), 2u);
  EXPECT_TRUE(first.figures->lanes[0].left_as_recorded);
  EXPECT_EQ(first.figures->lanes[0].ride_min_db, -1.0);
  EXPECT_FALSE(first.figures->lanes[1].left_as_recorded);

  // A cleaned record alone does not make a track published.
  const core::StudioTrackSnapshot& second = shown.tracks[1];
  EXPECT_EQ(second.track, studio_track(1));
  EXPECT_FALSE(second.key);
  EXPECT_FALSE(second.figures);
  EXPECT_TRUE(std::holds_alternative<core::StudioTrackState::Waiting>(second.state.value));
}

TEST(StudioProjection, RoomNoiseFindingsShowAsFoundNotFoundOrUnknown) {
  struct Case {
    core::RoomNoise noise;
    std::optional<bool> shown;
  };
  for (const Case& c : {Case{core::RoomNoise::found, true}, Case{core::RoomNoise::not_found, false},
                        Case{core::RoomNoise::not_assessed, std::nullopt}}) {
    auto record = effective_processed(1, 1);
    record.findings.room_noise = c.noise;
    EXPECT_EQ(processing::store::figures(record).room_noise, c.shown);
  }
}

TEST(StudioProjection, LevelsUpdatingFollowsTheFirstTrackWithAnEffectiveRecord) {
  const auto partition = filled_hash(0x1a);
  const std::vector tracks{studio_track(1), studio_track(2)};
  struct Case {
    const char* name;
    bool levels_on;
    bool with_record;
    std::optional<core::ContentHash> lanes_identity;
    std::optional<core::ContentHash> current;
    bool updating;
  };
  const std::vector<Case> cases{
      {"levels off", false, true, std::nullopt, partition, false},
      {"no effective record", true, false, std::nullopt, partition, false},
      {"no lanes identity stored", true, true, std::nullopt, partition, true},
      {"partition moved", true, true, filled_hash(0x2b), partition, true},
      {"same partition", true, true, partition, partition, false},
      {"lanes gone since", true, true, partition, std::nullopt, true},
  };
  for (const auto& c : cases) {
    Store store;
    store.switches.levels_on = c.levels_on;
    store.lanes_identity = c.lanes_identity;
    if (c.with_record) store.records = {effective_processed(2, 3)};
    const auto shown = processing::store::projection(store, tracks, c.current);
    EXPECT_EQ(shown.levels_updating, c.updating) << c.name;
    for (const auto& track : shown.tracks) EXPECT_EQ(track.updating, c.updating) << c.name;
    if (!c.with_record) {
      for (const auto& track : shown.tracks)
        EXPECT_TRUE(std::holds_alternative<core::StudioTrackState::Waiting>(track.state.value));
    }
  }
  Store empty;
  empty.switches.levels_on = true;
  EXPECT_FALSE(processing::store::levels_updating(empty, {}, partition));
}

TEST(StudioRecordQueries, ReusableRecordsAndEntries) {
  const auto a = effective_processed(1, 3);
  const auto b = studio_record(1, StudioStage::cleaned, StudioCacheState::pending, 3);
  const auto c = studio_record(1, StudioStage::cleaned, StudioCacheState::effective, 4);
  const auto d = effective_processed(2, 3);
  const std::vector records{a, b, c, d};
  EXPECT_EQ(processing::store::without_reusable(records, studio_track(1), filled_hash(3)), (std::vector{c, d}));
  EXPECT_EQ(processing::store::effective_record(records, studio_track(2)), &records[3]);
  EXPECT_EQ(processing::store::effective_record(records, studio_track(9)), nullptr);

  const std::vector<std::pair<core::TrackId, core::ContentHash>> entries{
      {studio_track(1), filled_hash(5)}, {studio_track(2), filled_hash(6)}, {studio_track(1), filled_hash(7)}};
  EXPECT_EQ(processing::store::entry_of(entries, studio_track(1)), &entries[0]);
  EXPECT_EQ(processing::store::entry_of(entries, studio_track(3)), nullptr);
}

}  // namespace
}  // namespace dravenil::session::testing
