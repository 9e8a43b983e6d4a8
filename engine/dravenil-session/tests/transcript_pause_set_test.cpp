#include "transcript/epoch/pause_set.h"

#include <gtest/gtest.h>

#include "db/statement.h"
#include "epoch_fixture.h"
#include "transcript/pause_state.h"
#include "transcript/refresh_inputs.h"
#include "transcript/wordless.h"

namespace dravenil::session::transcript {
namespace {

using core::Frames;
using core::FrameSpan;

FrameSpan fs(std::uint64_t from, std::uint64_t to) { return {Frames{from}, Frames{to}}; }

// Two tracks of 300 frames: words at [0, 50) and [150, 200) on the first, a
// cough at [100, 120) in the gap on the second (which has no words).
class PauseSetTest : public testing::EpochFixture {
 protected:
  void SetUp() override {
    EpochFixture::SetUp();
    open->settings.long_pause = Frames{50};
    a = add_track("a", speech(300, {{0, 50}, {150, 200}}));
    b = add_track("b", speech(300, {{100, 120}}));
    words = add_words(a, {{0, 50}, {150, 200}});
  }

  refresh::Inputs inputs() const { return *refresh::Inputs::of(*open); }

  refresh::RefreshOutcome refresh_pauses() {
    return pause_set::refresh_pauses(open->db.conn(), open->transcripts, inputs(), &reads);
  }

  std::optional<std::pair<std::string, std::string>> stored_row() {
    auto statement = db::Statement::prepare(open->db.conn(), "SELECT key, intervals FROM wordless_set");
    EXPECT_TRUE(statement.has_value());
    auto stepped = statement->step();
    if (!stepped || !*stepped) return std::nullopt;
    return std::pair{*statement->text(0), *statement->text(1)};
  }

  void write_row(const std::string& key, const std::string& intervals) {
    auto statement = db::Statement::prepare(
        open->db.conn(), "INSERT OR REPLACE INTO wordless_set (singleton, key, intervals) VALUES (1, ?1, ?2)");
    ASSERT_TRUE(statement.has_value());
    statement->bind(1, key).bind(2, intervals);
    ASSERT_TRUE(statement->run().has_value());
  }

  std::atomic<std::uint64_t> reads{0};
  core::TrackId a;
  core::TrackId b;
  core::TranscriptId words;
};

TEST_F(PauseSetTest, DerivesStoresAndKeepsTheSetUntilItsKeyMoves) {
  ASSERT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::Refreshed{}});
  EXPECT_EQ(open->transcripts.pauses.set, (core::transcript::pauses::PauseSet{{fs(200, 300)}, {fs(50, 150)}, {}}));
  const auto row = stored_row();
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->first, "{\"rule\":1,\"transcripts\":[\"" + words.to_string() +
                            "\",null],\"long_pause\":50,\"tracks\":[\"" + a.to_string() + "\",\"" + b.to_string() +
                            "\"],\"session_len\":300}");
  EXPECT_EQ(row->second, "[[50,150,\"sound\"],[200,300,\"pause\"]]");

  const std::uint64_t after_first = reads.load();
  ASSERT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::Refreshed{}});
  EXPECT_EQ(reads.load(), after_first);

  // A longer threshold derives again and rewrites the row.
  open->settings.long_pause = Frames{101};
  ASSERT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::Refreshed{}});
  EXPECT_EQ(open->transcripts.pauses.set, (core::transcript::pauses::PauseSet{{}, {}, {}}));
  EXPECT_EQ(stored_row()->second, "[]");
}

TEST_F(PauseSetTest, WhileTheRebuildOwnsPausesNoneAreShown) {
  add_track("c", speech(300, {}));
  open->tracks[2].take_offline("gone");
  open->transcripts.rebuild_state = RebuildState::all_pending;
  ASSERT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::Refreshed{}});
  // The transcribed track and the one without audio are pending; b has audio
  // and no words.
  EXPECT_EQ(open->transcripts.pauses.set, (core::transcript::pauses::PauseSet{{}, {}, {a, open->tracks[2].id()}}));
  EXPECT_FALSE(open->transcripts.pauses.key.has_value());
  EXPECT_FALSE(stored_row().has_value());
}

TEST_F(PauseSetTest, APendingSetLeavesTheStoredRowAsItWas) {
  write_row("{}", "[]");
  open->tracks[1].take_offline("gone");
  ASSERT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::Refreshed{}});
  EXPECT_EQ(open->transcripts.pauses.set.unready, std::vector<core::TrackId>{b});
  EXPECT_EQ(stored_row()->first, "{}");
}

TEST_F(PauseSetTest, AnUnreadableCacheNamesItsTrack) {
  std::filesystem::resize_file(dir / "b.f32", 0);
  EXPECT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::TrackUnreadable{b}});
  EXPECT_FALSE(open->transcripts.pauses.key.has_value());
}

TEST_F(PauseSetTest, AnUnchangedProjectOpensWithItsStoredPauses) {
  ASSERT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::Refreshed{}});
  const core::transcript::pauses::PauseSet derived = open->transcripts.pauses.set;
  const auto row = *stored_row();

  struct Case {
    const char* name;
    std::string key;
    std::string intervals;
    RebuildState state;
    bool installed;
  };
  const std::vector<Case> cases{
      {"unchanged", row.first, row.second, RebuildState::all_pending, true},
      {"an empty interval spoils the whole set", row.first, "[[50,150,\"sound\"],[200,200,\"pause\"]]",
       RebuildState::all_pending, false},
      {"unparsable", row.first, "[[50,150,\"hum\"]]", RebuildState::all_pending, false},
      {"another key", row.first + " ", row.second, RebuildState::all_pending, false},
      {"extents that are not the current gaps", row.first, "[[50,150,\"sound\"]]", RebuildState::all_pending, false},
      {"nothing pending", row.first, row.second, RebuildState::current, false},
  };
  for (const Case& c : cases) {
    write_row(c.key, c.intervals);
    open->transcripts.pauses = {};
    open->transcripts.rebuild_state = c.state;
    wordless::install_stored(*open);
    EXPECT_EQ(open->transcripts.pauses.set == derived, c.installed) << c.name;
    EXPECT_EQ(open->transcripts.rebuild_state == RebuildState::membership_pending, c.installed) << c.name;
    if (!c.installed) continue;
    // The next refresh takes the installed set as current: no audio is read.
    const std::uint64_t before = reads.load();
    ASSERT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::Refreshed{}});
    EXPECT_EQ(reads.load(), before) << c.name;
  }
}

TEST_F(PauseSetTest, AStoredSetNeedsEveryTrackReadableAndTheTable) {
  ASSERT_EQ(refresh_pauses(), refresh::RefreshOutcome{refresh::Refreshed{}});
  const auto install = [&] {
    open->transcripts.pauses = {};
    open->transcripts.rebuild_state = RebuildState::all_pending;
    wordless::install_stored(*open);
    return open->transcripts.rebuild_state == RebuildState::membership_pending;
  };
  ASSERT_TRUE(install());

  // A track without audio: its pauses cannot be trusted without reading.
  auto cache = open->tracks[1].cache;
  open->tracks[1].take_offline("gone");
  EXPECT_FALSE(install());
  open->tracks[1].state = core::TrackState{core::TrackState::Ready{}};
  open->tracks[1].cache = cache;

  const auto rate = open->rate;
  open->rate.reset();
  EXPECT_FALSE(install());
  open->rate = rate;

  auto dropped = db::Statement::prepare(open->db.conn(), "DROP TABLE wordless_set");
  ASSERT_TRUE(dropped.has_value() && dropped->run().has_value());
  EXPECT_FALSE(install());
}

TEST(WordlessIntervals, PausesComeFirstAtAnEqualStart) {
  const core::transcript::pauses::PauseSet set{{fs(10, 20), fs(0, 5)}, {fs(10, 30), fs(2, 4)}, {}};
  EXPECT_EQ(wordless::intervals_text(set), "[[0,5,\"pause\"],[2,4,\"sound\"],[10,20,\"pause\"],[10,30,\"sound\"]]");
  const auto back = wordless::parse_intervals(wordless::intervals_text(set));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pauses, (std::vector<FrameSpan>{fs(0, 5), fs(10, 20)}));
  EXPECT_EQ(back->sounds, (std::vector<FrameSpan>{fs(2, 4), fs(10, 30)}));
}

}  // namespace
}  // namespace dravenil::session::transcript
