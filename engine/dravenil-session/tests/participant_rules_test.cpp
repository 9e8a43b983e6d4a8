// The checks of participant and chapter commands, and the speaker rows that undo
// and redo rewrite.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chapters/rules.h"
#include "db_fixture.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/json.h"
#include "participant_ids.h"
#include "participants/rules.h"
#include "session/tracks.h"
#include "speakers/state.h"
#include "track_rows.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::ParticipantId;
using core::SpeakerStateChange;
using core::transcript::speakers::ParticipantRow;
using speakers::state::StateWrites;

const ParticipantId kNobody = *ParticipantId::parse("10000000-0000-4000-8000-0000000000ff");

Track track_of(db::TrackRow row, std::optional<ParticipantId> participant = std::nullopt) {
  row.participant = participant;
  return Track{std::move(row), core::TrackState{core::TrackState::Ready{}}, nullptr,
               core::CacheRebuild::not_rebuilding};
}

SpeakerStateChange reassign(const core::TrackId& track, std::optional<ParticipantId> from,
                            std::optional<ParticipantId> to) {
  return SpeakerStateChange{SpeakerStateChange::TrackAssignment{from, to, track}};
}
SpeakerStateChange retire(const ParticipantId& who, bool retired) {
  return SpeakerStateChange{SpeakerStateChange::RetiredFlag{retired, who}};
}

TEST(ParticipantName, IsTrimmedAndMustNotBeEmpty) {
  EXPECT_EQ(participants::checked_name("  Ann Lee \t"), "Ann Lee");
  EXPECT_EQ(participants::checked_name("\u00a0Bo\u3000"), "Bo");
  EXPECT_EQ(participants::checked_name("   ").error(), EngineError(EngineError::InvalidRange{}));
  EXPECT_EQ(participants::checked_name("").error(), EngineError(EngineError::InvalidRange{}));
}

TEST(LiveParticipant, MustExistAndNotBeRetired) {
  const std::vector<ParticipantRow> rows{{"Ann", "slot:1", kA, false}, {"Bo", "slot:2", kB, true}};
  EXPECT_EQ(participants::live(rows, kA), rows[0]);
  EXPECT_EQ(participants::live(rows, kB).error(), EngineError(EngineError::ParticipantRetired{}));
  EXPECT_EQ(participants::live(rows, kC).error(), EngineError(EngineError::UnknownParticipant{}));
  EXPECT_EQ(participants::only(rows[0]), (StateWrites{{rows[0]}, {}}));
}

TEST(ParticipantDone, StoresTheOpAndTheNewId) {
  const participants::Done created{participants::Op::create, kA};
  const participants::Done deleted{participants::Op::delete_, std::nullopt};
  EXPECT_EQ(core::json::to_text(created), R"({"op":"create","participant":"10000000-0000-4000-8000-00000000000a"})");
  EXPECT_EQ(core::json::to_text(deleted), R"({"op":"delete","participant":null})");
  EXPECT_EQ(core::json::from_text<participants::Done>(core::json::to_text(created)), created);
  EXPECT_EQ(core::json::from_text<participants::Done>(R"({"op":"assign_track","participant":null})"),
            (participants::Done{participants::Op::assign_track, std::nullopt}));
  EXPECT_FALSE(core::json::from_text<participants::Done>(R"({"op":"Delete","participant":null})").has_value());
  EXPECT_EQ(core::json::from_text<participants::Done>(R"({"op":"merge"})"),
            (participants::Done{participants::Op::merge, std::nullopt}));
  auto no_op = core::json::from_text<participants::Done>(R"({"participant":null})");
  ASSERT_FALSE(no_op.has_value());
  EXPECT_EQ(no_op.error().message, "missing field `op`");
}

class SpeakerStateWrites : public ::testing::Test {
 protected:
  const db::TrackRow first = imported_row("one", 100);
  const db::TrackRow second = imported_row("two", 100);
  std::vector<ParticipantRow> rows{{"A", "slot:1", kA, true}, {"B", "slot:2", kB, false}, {"C", "slot:3", kC, false}};
};

TEST_F(SpeakerStateWrites, UndoingAMergeGivesBackOnlyTracksStillWithTheTarget) {
  // A was merged into C; since then the second track was given to B.
  Tracks tracks({track_of(first, kC), track_of(second, kB)});
  const std::vector<SpeakerStateChange> undo{reassign(second.id, kC, kA), reassign(first.id, kC, kA),
                                             retire(kA, false)};
  auto writes = StateWrites::of(rows, tracks, undo);
  ASSERT_TRUE(writes.has_value()) << writes.error().message();
  EXPECT_EQ(*writes, (StateWrites{{{"A", "slot:1", kA, false}}, {{first.id, kA}}}));

  writes->adopt(rows, tracks);
  EXPECT_FALSE(rows[0].retired);
  EXPECT_EQ(tracks.find(first.id)->row.participant, kA);
  EXPECT_EQ(tracks.find(second.id)->row.participant, kB);
}

TEST_F(SpeakerStateWrites, ChangesThatChangeNothingOrNameNothingAreSkipped) {
  Tracks tracks({track_of(first, kB)});
  const std::vector<SpeakerStateChange> changes{
      retire(kA, true),                                        // already retired
      retire(kNobody, true),                                   // no such participant
      reassign(imported_row("gone", 1).id, std::nullopt, kB),  // no such track
      reassign(first.id, kC, kA),                              // the track does not have C
      retire(kC, true),
      retire(kC, false),  // the last flag wins, in one row
      reassign(first.id, kB, std::nullopt),
      reassign(first.id, std::nullopt, kC)};  // follows the entry collected before
  auto writes = StateWrites::of(rows, tracks, changes);
  ASSERT_TRUE(writes.has_value()) << writes.error().message();
  EXPECT_EQ(*writes, (StateWrites{{{"C", "slot:3", kC, false}}, {{first.id, std::nullopt}, {first.id, kC}}}));
}

TEST_F(SpeakerStateWrites, ARetiredParticipantLeftOnATrackRefusesTheWholeChange) {
  Tracks tracks({track_of(first, kB), track_of(second)});
  const std::vector<SpeakerStateChange> redo_delete{retire(kB, true)};
  EXPECT_EQ(StateWrites::of(rows, tracks, redo_delete).error(), EngineError(EngineError::ParticipantInUse{}));
  // Moving the track away first lets the retire through.
  const std::vector<SpeakerStateChange> redo_merge{reassign(first.id, kB, kC), retire(kB, true)};
  auto writes = StateWrites::of(rows, tracks, redo_merge);
  ASSERT_TRUE(writes.has_value());
  EXPECT_EQ(writes->rows, (std::vector<ParticipantRow>{{"B", "slot:2", kB, true}}));
}

TEST_F(SpeakerStateWrites, AdoptDropsRowsOfUnknownParticipants) {
  Tracks tracks({track_of(first)});
  const StateWrites writes{{{"Z", "slot:9", kNobody, false}, {"Bee", "slot:2", kB, false}},
                           {{first.id, kB}, {imported_row("gone", 1).id, kB}}};
  writes.adopt(rows, tracks);
  EXPECT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[1].name, "Bee");
  EXPECT_EQ(tracks[0].row.participant, kB);
}

TEST(MergeRows, RebindEveryBoundSlotThenRetireThenReassignTheTracks) {
  const auto run = *core::SpeakerRunId::parse("60000000-0000-4000-8000-000000000001");
  const std::vector<core::transcript::speakers::BindingRow> stored{{run, *core::SpeakerSlot::make(2), kA},
                                                                   {run, *core::SpeakerSlot::make(0), kA},
                                                                   {run, *core::SpeakerSlot::make(1), kB}};
  const auto bindings = core::transcript::speakers::Bindings::effective(stored, core::History{});
  const std::vector<core::TrackId> tracks{imported_row("one", 1).id};
  std::vector<core::EditPayload> payloads;
  for (const auto& edit : speakers::state::merge_rows(bindings, kA, kC, tracks)) {
    payloads.push_back(std::get<core::EditPayload>(edit.value));
  }
  EXPECT_EQ(payloads, (std::vector<core::EditPayload>{core::RebindPayload{{}, run, *core::SpeakerSlot::make(0), kA, kC},
                                                      core::RebindPayload{{}, run, *core::SpeakerSlot::make(2), kA, kC},
                                                      core::RetirePayload{{}, kA, kC},
                                                      core::ReassignTrackPayload{{}, tracks[0], kA, kC}}));
  // Deleting: no target, and no tracks to move.
  const auto deleted = speakers::state::merge_rows(bindings, kB, std::nullopt, {});
  ASSERT_EQ(deleted.size(), 2U);
  EXPECT_EQ(std::get<core::EditPayload>(deleted[1].value),
            core::EditPayload(core::RetirePayload{{}, kB, std::nullopt}));
}

TEST(ChapterAnchor, MustFallInsideADecodedTrack) {
  const db::TrackRow decoded = imported_row("decoded", 480000);
  const db::TrackRow undecoded = imported_row("undecoded", std::nullopt);
  const Tracks tracks({track_of(decoded), track_of(undecoded)});
  struct Case {
    core::ChapterAnchor anchor;
    bool accepted;
  };
  const std::vector<Case> cases{
      {core::ChapterAnchor::head(), true},
      {core::ChapterAnchor::word(decoded.id, core::Frames{479999}), true},
      {core::ChapterAnchor::word(decoded.id, core::Frames{480000}), false},
      {core::ChapterAnchor::word(undecoded.id, core::Frames{0}), false},
      {core::ChapterAnchor::word(imported_row("elsewhere", 1).id, core::Frames{0}), false},
  };
  for (const auto& c : cases) {
    auto checked = chapters::check_anchor(tracks, c.anchor);
    EXPECT_EQ(checked.has_value(), c.accepted);
    if (!c.accepted && !checked) {
      EXPECT_EQ(checked.error(), EngineError(EngineError::InvalidAnchor{}));
    }
  }
}

TEST(ChapterTitle, IsTrimmedAndHoldsNoBreaks) {
  EXPECT_EQ(chapters::checked("  Intro  "), "Intro");
  const EngineError refused = EngineError::InvalidSetting{core::SettingName::chapter_title};
  for (const char* title : {"", "   ", "Part\none", "Part\rone", "Part\u2028one", "Part\u2029one"}) {
    EXPECT_EQ(chapters::checked(title).error(), refused) << title;
  }
  EXPECT_EQ(chapters::checked(std::string("a\0b", 3)).error(), refused);
}

TEST(ChapterTimeline, SpansTheLongestTrack) {
  EXPECT_TRUE(chapters::timeline(core::History{}, Tracks{}).segments().empty());
  const Tracks tracks({track_of(recorded_row(0, 480000)), track_of(imported_row("long", 500000))});
  const core::edl::Timeline timeline = chapters::timeline(core::History{}, tracks);
  ASSERT_EQ(timeline.segments().size(), 1U);
  EXPECT_EQ(timeline.segments()[0].source_end, core::Frames{500000});
}

}  // namespace
}  // namespace dravenil::session::testing
