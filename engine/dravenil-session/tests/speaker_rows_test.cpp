// The stored speaker runs, their activity and bindings, and each track's current run.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/participants.h"
#include "db/speaker_writes.h"
#include "db/speakers.h"
#include "db_fixture.h"
#include "dravenil-core/transcript/speakers/speaker_activity.h"
#include "project_fixture.h"
#include "track_rows.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::SpeakerRunId;
using core::SpeakerSlot;
using core::transcript::speakers::ActivityRun;
using core::transcript::speakers::SlotSet;
using core::transcript::speakers::SpeakerActivity;
using db::speakers::BindingRow;
using db::speakers::StoredRun;
namespace writes = db::speaker_writes;

using SlotBinding = std::pair<SpeakerSlot, std::optional<core::ParticipantId>>;

const core::ParticipantId kAnn = *core::ParticipantId::parse("10000000-0000-4000-8000-000000000001");
const SpeakerRunId kRun = *SpeakerRunId::parse("60000000-0000-4000-8000-000000000001");
const SpeakerRunId kOlder = *SpeakerRunId::parse("60000000-0000-4000-8000-000000000002");

SpeakerSlot slot(std::uint8_t n) { return *SpeakerSlot::make(n); }

// A track of one second at 48 kHz: 100 cells.
const db::TrackRow kTrack = imported_row("voice", 48000);

StoredRun run_of(const SpeakerRunId& id, std::uint64_t frames = 48000, std::int64_t created_at = 1700000000000) {
  return StoredRun{id,    kTrack.id, kTrack.content_hash, 3,         core::SampleRate{48000}, core::Frames{frames},
                   false, true,      "profile-a",         created_at};
}

SpeakerActivity activity_of(std::vector<ActivityRun> runs, std::uint64_t frames = 48000) {
  auto made =
      SpeakerActivity::make(48000, static_cast<core::transcript::speakers::Hundredths>(frames) * 100, std::move(runs));
  EXPECT_TRUE(made.has_value());
  return made.value_or(SpeakerActivity{});
}

const std::vector<ActivityRun> kCells{{0, 10, SlotSet{1}}, {10, 5, SlotSet{3}}, {20, 80, SlotSet{2}}};

class SpeakerRows : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    ASSERT_TRUE(kTrack.insert(conn()).has_value());
    ASSERT_TRUE(db::participants::upsert_participant(conn(), {"Ann", "slot:1", kAnn, false}).has_value());
  }

  // One run with three activity runs and two bindings, current for its track.
  void store_run() {
    ASSERT_TRUE(writes::insert_run(conn(), run_of(kRun), activity_of(kCells)).has_value());
    const std::vector<SlotBinding> bindings{{slot(0), kAnn}, {slot(1), std::nullopt}};
    ASSERT_TRUE(writes::insert_bindings(conn(), kRun, bindings).has_value());
    ASSERT_TRUE(writes::set_current_run(conn(), kTrack.id, kRun).has_value());
  }

  db::speakers::LoadedSpeakers load() {
    auto loaded = db::speakers::load_speakers(conn());
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    return loaded.value_or(db::speakers::LoadedSpeakers{});
  }
};

TEST_F(SpeakerRows, AnEmptyDatabaseLoadsNothing) {
  const auto loaded = load();
  EXPECT_TRUE(loaded.runs.empty());
  EXPECT_TRUE(loaded.bindings.empty());
  EXPECT_TRUE(loaded.current.empty());
}

TEST_F(SpeakerRows, APublishedRunReadsBack) {
  store_run();
  EXPECT_EQ(dump(conn(), "speaker_activity", {"ordinal", "first_cell", "cell_count", "active_slot_mask"}),
            "0|0|10|1\n1|10|5|3\n2|20|80|2\n");
  const auto loaded = load();
  ASSERT_EQ(loaded.runs.size(), 1U);
  EXPECT_EQ(loaded.runs[0].run, run_of(kRun));
  EXPECT_EQ(loaded.runs[0].activity, activity_of(kCells));
  EXPECT_EQ(loaded.bindings, (std::vector<BindingRow>{{kRun, slot(0), kAnn}, {kRun, slot(1), std::nullopt}}));
  EXPECT_EQ(loaded.current, (db::speakers::CurrentRuns{{kTrack.id, kRun}}));
}

TEST_F(SpeakerRows, ActivityIsGroupedByRunInOrdinalOrderAndARunMayHaveNone) {
  ASSERT_TRUE(writes::insert_run(conn(), run_of(kRun), SpeakerActivity{}).has_value());
  ASSERT_TRUE(writes::insert_run(conn(), run_of(kOlder), SpeakerActivity{}).has_value());
  exec(conn(), R"sql(
INSERT INTO speaker_activity VALUES ('60000000-0000-4000-8000-000000000001', 1, 10, 5, 3),
  ('60000000-0000-4000-8000-000000000002', 0, 0, 1, 4),
  ('60000000-0000-4000-8000-000000000001', 0, 0, 10, 1);
)sql");
  exec(conn(),
       "INSERT INTO speaker_runs SELECT '60000000-0000-4000-8000-000000000003', track_id, content_hash,"
       " cache_format_version, session_rate, frames, resampled, downmixed, profile, created_at"
       " FROM speaker_runs LIMIT 1");
  const auto loaded = load();
  ASSERT_EQ(loaded.runs.size(), 3U);
  EXPECT_EQ(std::vector<ActivityRun>(loaded.runs[0].activity.runs().begin(), loaded.runs[0].activity.runs().end()),
            (std::vector<ActivityRun>{{0, 10, SlotSet{1}}, {10, 5, SlotSet{3}}}));
  EXPECT_EQ(std::vector<ActivityRun>(loaded.runs[1].activity.runs().begin(), loaded.runs[1].activity.runs().end()),
            (std::vector<ActivityRun>{{0, 1, SlotSet{4}}}));
  EXPECT_TRUE(loaded.runs[2].activity.runs().empty());
  EXPECT_EQ(loaded.runs[2].activity.cell_count(), 100U);
}

TEST_F(SpeakerRows, TheLargestFrameCountIsClamped) {
  ASSERT_TRUE(writes::insert_run(conn(), run_of(kRun, UINT64_MAX), SpeakerActivity{}).has_value());
  EXPECT_EQ(scalar(conn(), "SELECT frames FROM speaker_runs"), INT64_MAX);
}

TEST_F(SpeakerRows, EmptyListsWriteNothingAndAbsentRowsAreNoFailure) {
  store_run();
  const std::string before = dump(conn(), "speaker_bindings", {"run_id", "slot", "participant_id"});
  EXPECT_TRUE(writes::insert_bindings(conn(), kRun, {}).has_value());
  EXPECT_TRUE(writes::delete_bindings(conn(), {}).has_value());
  const std::vector<core::transcript::speakers::RunSlot> absent{{kRun, slot(7)}, {kOlder, slot(0)}};
  EXPECT_TRUE(writes::delete_bindings(conn(), absent).has_value());
  EXPECT_EQ(dump(conn(), "speaker_bindings", {"run_id", "slot", "participant_id"}), before);

  const std::vector<core::transcript::speakers::RunSlot> first{{kRun, slot(0)}};
  ASSERT_TRUE(writes::delete_bindings(conn(), first).has_value());
  EXPECT_EQ(load().bindings, (std::vector<BindingRow>{{kRun, slot(1), std::nullopt}}));
}

TEST_F(SpeakerRows, TheCurrentRunMustBeStoredButTheTrackNeedNot) {
  store_run();
  EXPECT_TRUE(writes::set_current_run(conn(), imported_row("elsewhere", 1).id, kRun).has_value());
  auto unknown = writes::set_current_run(conn(), kTrack.id, kOlder);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().primary(), 19);  // SQLITE_CONSTRAINT: the foreign key
  EXPECT_EQ(load().current, (db::speakers::CurrentRuns{{kTrack.id, kRun}}));
}

struct LoadCase {
  const char* name;
  const char* sql;
  const char* detail;  // empty: the load succeeds
};

class StoredSpeakers : public SpeakerRows, public ::testing::WithParamInterface<LoadCase> {
 protected:
  void SetUp() override {
    SpeakerRows::SetUp();
    store_run();
    // Values the table's checks would refuse are stored by hand, as a damaged or
    // foreign file may hold them.
    exec(conn(), "PRAGMA ignore_check_constraints = ON");
  }
};

TEST_P(StoredSpeakers, AreCheckedOnLoad) {
  exec(conn(), GetParam().sql);
  auto loaded = db::speakers::load_speakers(conn());
  if (*GetParam().detail == '\0') {
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
  } else {
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), EngineError(EngineError::SessionCorrupt{GetParam().detail}));
  }
}

// Rows whose ids are changed by hand would break their foreign keys.
#define UNCHECKED "PRAGMA foreign_keys = OFF; "

INSTANTIATE_TEST_SUITE_P(
    SpeakerTables, StoredSpeakers,
    ::testing::Values(
        LoadCase{"Mask256", "UPDATE speaker_activity SET active_slot_mask = 256 WHERE ordinal = 0",
                 "speaker_activity.active_slot_mask is out of range"},
        LoadCase{"MaskNegative", "UPDATE speaker_activity SET active_slot_mask = -1 WHERE ordinal = 2",
                 "speaker_activity.active_slot_mask is out of range"},
        LoadCase{"MaskZero", "UPDATE speaker_activity SET active_slot_mask = 0 WHERE ordinal = 1",
                 "speaker_activity: activity run 1 is empty"},
        LoadCase{"NegativeFirstCell", "UPDATE speaker_activity SET first_cell = -1 WHERE ordinal = 0",
                 "speaker_activity.first_cell is negative"},
        LoadCase{"NegativeCellCount", "UPDATE speaker_activity SET cell_count = -3 WHERE ordinal = 0",
                 "speaker_activity.cell_count is negative"},
        LoadCase{"ActivityPastTheTrack", "UPDATE speaker_activity SET cell_count = 81 WHERE ordinal = 2",
                 "speaker_activity: activity run 2 lies past the source"},
        LoadCase{"ActivityRunNotAUuid", UNCHECKED "UPDATE speaker_activity SET run_id = 'run1'",
                 "speaker_activity.run_id is not a UUID"},
        LoadCase{"ActivityOfNoRun",
                 UNCHECKED "INSERT INTO speaker_activity VALUES ('60000000-0000-4000-8000-000000000009', 0, 0, 1, 1)",
                 "speaker_activity names a run that is not stored"},
        LoadCase{"VersionBeyond32Bits", "UPDATE speaker_runs SET cache_format_version = 4294967296",
                 "speaker_runs.cache_format_version is out of range"},
        LoadCase{"VersionNegative", "UPDATE speaker_runs SET cache_format_version = -1",
                 "speaker_runs.cache_format_version is out of range"},
        LoadCase{"VersionZero", "UPDATE speaker_runs SET cache_format_version = 0", ""},
        LoadCase{"RunIdNotAUuid", UNCHECKED "UPDATE speaker_runs SET id = 'run1'", "speaker_runs.id is not a UUID"},
        LoadCase{"TrackIdNotAUuid", UNCHECKED "UPDATE speaker_runs SET track_id = 'tA'",
                 "speaker_runs.track_id is not a UUID"},
        LoadCase{"HashNotHex", "UPDATE speaker_runs SET content_hash = 'hA'",
                 "tracks.content_hash is not a BLAKE3 hash"},
        LoadCase{"RateZero", "UPDATE speaker_runs SET session_rate = 0",
                 "speaker_runs.session_rate is not a sample rate"},
        LoadCase{"FramesZero", "UPDATE speaker_runs SET frames = 0", "speaker_runs.frames is empty"},
        LoadCase{"FramesNegative", "UPDATE speaker_runs SET frames = -1", "speaker_runs.frames is negative"},
        LoadCase{"Slot8", "UPDATE speaker_bindings SET slot = 8 WHERE slot = 1",
                 "speaker_bindings.slot is not 0\u20267"},
        LoadCase{"SlotNegative", "UPDATE speaker_bindings SET slot = -1 WHERE slot = 1",
                 "speaker_bindings.slot is not 0\u20267"},
        LoadCase{"UnboundSlot", "UPDATE speaker_bindings SET participant_id = NULL", ""},
        LoadCase{"ParticipantNotAUuid", UNCHECKED "UPDATE speaker_bindings SET participant_id = 'p1'",
                 "speaker_bindings.participant_id is not a UUID"},
        LoadCase{"BindingRunNotAUuid", UNCHECKED "UPDATE speaker_bindings SET run_id = 'run1'",
                 "speaker_bindings.run_id is not a UUID"},
        LoadCase{"BindingOfNoRun",
                 UNCHECKED "UPDATE speaker_bindings SET run_id = '60000000-0000-4000-8000-000000000009'", ""},
        LoadCase{"TrackNotAUuid", UNCHECKED "UPDATE tracks SET id = 'tA'", "tracks.id is not a UUID"},
        LoadCase{"CurrentNotAUuid", UNCHECKED "UPDATE tracks SET current_speaker_run = 'run1'",
                 "tracks.current_speaker_run is not a UUID"},
        LoadCase{"SlotAsText",
                 UNCHECKED "DROP TABLE speaker_bindings; CREATE TABLE speaker_bindings (run_id TEXT, slot, "
                           "participant_id TEXT); INSERT INTO speaker_bindings VALUES "
                           "('60000000-0000-4000-8000-000000000001', 'one', NULL)",
                 "speaker_bindings does not read back: column 1 (slot) holds text, expected integer"},
        LoadCase{"NoActivityTable", UNCHECKED "DROP TABLE speaker_activity",
                 "speaker_activity does not read back: no such table: speaker_activity"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef UNCHECKED

}  // namespace
}  // namespace dravenil::session::testing
