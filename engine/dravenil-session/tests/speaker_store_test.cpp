// The open project's speaker store: loading it and finding a run to reuse.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/speaker_writes.h"
#include "db_fixture.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/transcript/speakers/speaker_activity.h"
#include "project_fixture.h"
#include "speakers/store.h"
#include "track_rows.h"

namespace dravenil::session::testing {
namespace {

using core::SpeakerRunId;
using core::transcript::speakers::SpeakerRunKey;
using speakers::store::SpeakerStore;

const db::TrackRow kVoiceTrack = imported_row("voice", 48000);
const db::TrackRow kOther = imported_row("guest", 48000);

SpeakerRunId run_id(std::uint8_t n) { return *SpeakerRunId::parse(fmt::format("60000000-0000-4000-8000-{:012x}", n)); }

SpeakerRunKey key_of(const db::TrackRow& track, std::uint64_t frames = 48000) {
  return SpeakerRunKey::current(track.content_hash, 3, 48000, frames, false, false);
}

class SpeakerStoreRows : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    ASSERT_TRUE(kVoiceTrack.insert(conn()).has_value());
    ASSERT_TRUE(kOther.insert(conn()).has_value());
  }

  void add_run(std::uint8_t n, const db::TrackRow& track, const SpeakerRunKey& key, std::int64_t created_at) {
    const auto run = core::transcript::speakers::StoredRun::of_key(run_id(n), track.id, key, created_at);
    ASSERT_TRUE(db::speaker_writes::insert_run(conn(), run, core::transcript::speakers::SpeakerActivity{}).has_value());
  }
  void make_current(const db::TrackRow& track, std::uint8_t n) {
    ASSERT_TRUE(db::speaker_writes::set_current_run(conn(), track.id, run_id(n)).has_value());
  }

  SpeakerStore load() {
    auto store = SpeakerStore::load(conn());
    EXPECT_TRUE(store.has_value()) << store.error().message();
    return store ? std::move(*store) : SpeakerStore{};
  }
};

TEST_F(SpeakerStoreRows, LoadsEveryRunByIdWithBindingsAndCurrentRuns) {
  add_run(1, kVoiceTrack, key_of(kVoiceTrack), 10);
  add_run(2, kOther, key_of(kOther), 20);
  const std::vector<std::pair<core::SpeakerSlot, std::optional<core::ParticipantId>>> unbound{
      {*core::SpeakerSlot::make(2), std::nullopt}};
  ASSERT_TRUE(db::speaker_writes::insert_bindings(conn(), run_id(2), unbound).has_value());
  make_current(kOther, 2);

  const SpeakerStore store = load();
  ASSERT_EQ(store.runs.size(), 2U);
  EXPECT_EQ(store.runs.at(run_id(1)).run.track_id, kVoiceTrack.id);
  EXPECT_EQ(store.runs.at(run_id(2)).run.created_at, 20);
  EXPECT_EQ(
      store.bindings,
      (std::vector<core::transcript::speakers::BindingRow>{{run_id(2), *core::SpeakerSlot::make(2), std::nullopt}}));
  EXPECT_EQ(store.current.size(), 1U);
  ASSERT_NE(store.current_run(kOther.id), nullptr);
  EXPECT_EQ(store.current_run(kOther.id)->run.id, run_id(2));
  EXPECT_EQ(store.current_run(kVoiceTrack.id), nullptr);
}

TEST_F(SpeakerStoreRows, AFaultInAnyTableFailsTheLoad) {
  add_run(1, kVoiceTrack, key_of(kVoiceTrack), 10);
  exec(conn(), "PRAGMA ignore_check_constraints = ON; UPDATE speaker_runs SET frames = 0");
  auto store = SpeakerStore::load(conn());
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), core::EngineError(core::EngineError::SessionCorrupt{"speaker_runs.frames is empty"}));
}

TEST_F(SpeakerStoreRows, TheCurrentRunIsReusedWhileItsFactsMatch) {
  add_run(1, kVoiceTrack, key_of(kVoiceTrack), 10);
  add_run(2, kVoiceTrack, key_of(kVoiceTrack), 50);  // newer, but not current
  make_current(kVoiceTrack, 1);
  const SpeakerStore store = load();
  EXPECT_EQ(store.reusable(kVoiceTrack.id, key_of(kVoiceTrack)), run_id(1));
}

TEST_F(SpeakerStoreRows, OtherwiseTheNewestMatchingRunOfTheTrack) {
  add_run(1, kVoiceTrack, key_of(kVoiceTrack), 10);
  add_run(2, kVoiceTrack, key_of(kVoiceTrack), 30);
  add_run(3, kVoiceTrack, key_of(kVoiceTrack, 96000), 90);  // other audio: the current run, but stale
  add_run(4, kOther, key_of(kVoiceTrack), 99);              // same facts, another track
  make_current(kVoiceTrack, 3);
  const SpeakerStore store = load();
  EXPECT_EQ(store.reusable(kVoiceTrack.id, key_of(kVoiceTrack)), run_id(2));
  EXPECT_EQ(store.reusable(kVoiceTrack.id, key_of(kVoiceTrack, 96000)), run_id(3));

  SpeakerRunKey resampled = key_of(kVoiceTrack);
  resampled.resampled = true;
  EXPECT_EQ(store.reusable(kVoiceTrack.id, resampled), std::nullopt);
  SpeakerRunKey other_profile = key_of(kVoiceTrack);
  other_profile.profile = "an older detector";
  EXPECT_EQ(store.reusable(kVoiceTrack.id, other_profile), std::nullopt);
  EXPECT_EQ(store.reusable(imported_row("nobody", 1).id, key_of(kVoiceTrack)), std::nullopt);
}

TEST_F(SpeakerStoreRows, ACurrentRunThatIsNotStoredIsPassedOver) {
  add_run(1, kVoiceTrack, key_of(kVoiceTrack), 10);
  SpeakerStore store = load();
  store.current.insert_or_assign(kVoiceTrack.id, run_id(9));
  EXPECT_EQ(store.current_run(kVoiceTrack.id), nullptr);
  EXPECT_EQ(store.reusable(kVoiceTrack.id, key_of(kVoiceTrack)), run_id(1));
}

TEST_F(SpeakerStoreRows, ATracksRunIsReadWithTheGivenBindings) {
  add_run(1, kVoiceTrack, key_of(kVoiceTrack), 10);
  make_current(kVoiceTrack, 1);
  const SpeakerStore store = load();
  const auto ann = *core::ParticipantId::parse("10000000-0000-4000-8000-000000000001");
  const std::vector<core::transcript::speakers::BindingRow> rows{{run_id(1), *core::SpeakerSlot::make(4), ann}};
  const auto bindings = core::transcript::speakers::Bindings::effective(rows, core::History{});

  const auto detection = store.track_run(kVoiceTrack.id, bindings);
  ASSERT_TRUE(detection.has_value());
  EXPECT_EQ(detection->run_id, run_id(1));
  EXPECT_EQ(detection->bindings, bindings.of_run(run_id(1)));
  EXPECT_EQ(detection->bindings[4], (core::transcript::view::SlotBinding{true, ann}));
  EXPECT_EQ(detection->activity, store.runs.at(run_id(1)).activity);
  EXPECT_EQ(store.track_run(kOther.id, bindings), std::nullopt);
}

}  // namespace
}  // namespace dravenil::session::testing
