// The participant commands of an open session: what each checks, stores and
// records, how a repeated request is answered, and that a failure changes
// nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "command_session_fixture.h"
#include "db/participants.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "participant_ids.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::ParticipantId;
using core::transcript::speakers::ParticipantRow;
using dravenil::test::request;

const ParticipantId kStranger = *ParticipantId::parse("10000000-0000-4000-8000-0000000000dd");

class ParticipantCommands : public CommandSession {
 protected:
  // Ann (kA) speaks on track "a" and holds its word at [0, 50) through a
  // speaker assignment; Bo (kB) and Cy (kC) are live, nobody is retired.
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
    for (const ParticipantRow& row : {ParticipantRow{"Ann", "red", kA, false}, ParticipantRow{"Bo", "blue", kB, false},
                                      ParticipantRow{"Cy", "green", kC, false}}) {
      ASSERT_TRUE(db::participants::upsert_participant(open->db.conn(), row).has_value());
      open->participants.push_back(row);
    }
    open->tracks[0].row.participant = kA;
    seed_batch(request(0xa0), {core::NewEdit{core::EditPayload(
                                  core::AssignSpeakerPayload{{}, track, core::Frames{0}, core::Frames{50}, kA})}});
    start();
  }

  std::vector<ParticipantRow> participants() {
    return with_open([](Open& state) { return state.participants; });
  }
  const core::ParticipantSnapshot* shown(const core::SessionSnapshot& snapshot, const ParticipantId& id) {
    const auto found = std::ranges::find(snapshot.participants, id, &core::ParticipantSnapshot::id);
    return found == snapshot.participants.end() ? nullptr : &*found;
  }
  std::optional<ParticipantId> track_participant() {
    return with_open([&](Open& state) { return state.tracks.find(track)->row.participant; });
  }
  std::size_t history_rows() {
    return with_open([](Open& state) { return state.history.rows().size(); });
  }

  core::TrackId track;
};

TEST_F(ParticipantCommands, CreateRenameAndRecolourStoreTheirRowsAndRecordNoEdit) {
  auto created = session->create_participant(request(1), "  Dee Dee \t", "");
  ASSERT_TRUE(created.has_value()) << created.error().message();
  const ParticipantId dee = created->participant_id;
  ASSERT_NE(shown(created->snapshot, dee), nullptr);
  EXPECT_EQ(shown(created->snapshot, dee)->name, "Dee Dee");
  EXPECT_EQ(shown(created->snapshot, dee)->colour, "");
  EXPECT_EQ(participants().back(), (ParticipantRow{"Dee Dee", "", dee, false}));

  ASSERT_TRUE(session->rename_participant(request(2), dee, " Dee ").has_value());
  auto recoloured = session->recolour_participant(request(3), dee, "  #FF00aa ");
  ASSERT_TRUE(recoloured.has_value());
  EXPECT_EQ(shown(*recoloured, dee)->name, "Dee");
  EXPECT_EQ(shown(*recoloured, dee)->colour, "  #FF00aa ");

  // What memory holds is what a new open reads.
  const auto stored = with_open([](Open& state) { return db::participants::load_participants(state.db.conn()); });
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, participants());
  EXPECT_EQ(history_rows(), 1U);
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'participant'"), 3);
}

TEST_F(ParticipantCommands, RefusalsWriteNothing) {
  const auto retired = session->delete_participant(request(1), kC);
  ASSERT_TRUE(retired.has_value()) << retired.error().message();
  const core::TrackId elsewhere = imported_row("elsewhere", 10).id;
  const auto before = participants();
  struct Case {
    const char* name;
    core::Result<core::SessionSnapshot> result;
    EngineError expected;
  };
  const std::vector<Case> cases{
      {"rename blank", session->rename_participant(request(11), kA, "   "), EngineError::InvalidRange{}},
      {"rename unknown", session->rename_participant(request(12), kStranger, "X"), EngineError::UnknownParticipant{}},
      {"rename retired", session->rename_participant(request(13), kC, "X"), EngineError::ParticipantRetired{}},
      {"recolour retired", session->recolour_participant(request(14), kC, "x"), EngineError::ParticipantRetired{}},
      {"assign unknown track", session->assign_track(request(15), elsewhere, kB), EngineError::UnknownTrack{}},
      {"assign to retired", session->assign_track(request(16), track, kC), EngineError::ParticipantRetired{}},
      {"assign to unknown", session->assign_track(request(17), track, kStranger), EngineError::UnknownParticipant{}},
      {"merge into itself", session->merge_participants(request(18), kA, kA), EngineError::InvalidRange{}},
      {"merge into retired", session->merge_participants(request(19), kA, kC), EngineError::ParticipantRetired{}},
      {"merge retired", session->merge_participants(request(20), kC, kA), EngineError::ParticipantRetired{}},
      {"delete in use", session->delete_participant(request(21), kA), EngineError::ParticipantInUse{}},
      {"delete retired", session->delete_participant(request(22), kC), EngineError::ParticipantRetired{}},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.has_value()) << c.name;
    EXPECT_EQ(c.result.error(), c.expected) << c.name;
  }
  auto blank = session->create_participant(request(23), " \t ", "red");
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(blank.error(), EngineError(EngineError::InvalidRange{}));
  EXPECT_EQ(participants(), before);
  EXPECT_EQ(track_participant(), kA);
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 1);
}

TEST_F(ParticipantCommands, ARepeatedRequestAnswersAgainAndAnotherCommandsIdIsRefused) {
  auto first = session->create_participant(request(1), "Dee", "pink");
  ASSERT_TRUE(first.has_value());
  auto again = session->create_participant(request(1), "Someone else", "grey");
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->participant_id, first->participant_id);
  EXPECT_EQ(participants().size(), 4U);

  ASSERT_TRUE(session->rename_participant(request(2), kB, "Bob").has_value());
  ASSERT_TRUE(session->rename_participant(request(2), kB, "Robert").has_value());
  EXPECT_EQ(shown(*session->snapshot(), kB)->name, "Bob");

  const EngineError reused = EngineError::RequestIdReused{request(2)};
  EXPECT_EQ(session->recolour_participant(request(2), kB, "x").error(), reused);
  EXPECT_EQ(session->create_participant(request(2), "x", "x").error(), reused);
  // The id of an edit batch belongs to that batch's command.
  EXPECT_EQ(session->assign_track(request(0xa0), track, kB).error(),
            EngineError(EngineError::RequestIdReused{request(0xa0)}));
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 2);
  EXPECT_EQ(track_participant(), kA);
}

TEST_F(ParticipantCommands, MergeHandsWordsBindingsAndTracksOverAsOneBatch) {
  EXPECT_EQ(word_speakers(), (std::vector<std::optional<ParticipantId>>{kA, kA}));
  auto merged = session->merge_participants(request(1), kA, kB);
  ASSERT_TRUE(merged.has_value()) << merged.error().message();

  EXPECT_TRUE(shown(*merged, kA)->retired);
  EXPECT_EQ(shown(*merged, kA)->name, "Ann");
  EXPECT_EQ(track_participant(), kB);
  EXPECT_EQ(word_speakers(), (std::vector<std::optional<ParticipantId>>{kB, kB}));
  // One batch under the request id: the words re-pointed, Ann retired into
  // Bo, the track handed over.
  const auto kinds = with_open([](Open& state) {
    std::vector<core::EditKind> seen;
    for (const auto& row : state.history.rows()) {
      if (row.batch_id == request(1)) seen.push_back(row.kind());
    }
    return seen;
  });
  EXPECT_EQ(kinds, (std::vector<core::EditKind>{core::EditKind::assign_speaker, core::EditKind::retire,
                                                core::EditKind::reassign_track}));
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 4);
  EXPECT_EQ(count("SELECT participant = '10000000-0000-4000-8000-00000000000b' FROM tracks"), 1);
  EXPECT_EQ(count("SELECT retired FROM participants WHERE name = 'Ann'"), 1);
  EXPECT_EQ(session->rename_participant(request(2), kA, "Ann").error(), EngineError(EngineError::ParticipantRetired{}));
}

TEST_F(ParticipantCommands, DeleteWaitsForTheTrackToBeUnassigned) {
  EXPECT_EQ(session->delete_participant(request(1), kA).error(), EngineError(EngineError::ParticipantInUse{}));
  ASSERT_TRUE(session->assign_track(request(2), track, std::nullopt).has_value());
  EXPECT_EQ(count("SELECT participant IS NULL FROM tracks"), 1);
  auto deleted = session->delete_participant(request(3), kA);
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  EXPECT_TRUE(shown(*deleted, kA)->retired);
  // Its words now name nobody.
  EXPECT_EQ(word_speakers(), (std::vector<std::optional<ParticipantId>>{std::nullopt, std::nullopt}));
  // Assigning a track to the participant it already has still commits.
  ASSERT_TRUE(session->assign_track(request(4), track, kB).has_value());
  ASSERT_TRUE(session->assign_track(request(5), track, kB).has_value());
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'participant'"), 4);
}

TEST_F(ParticipantCommands, AFailedCommitLeavesMemoryAsItWas) {
  with_open([](Open& state) {
    exec(state.db.conn(), "CREATE TRIGGER refuse BEFORE INSERT ON requests BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  });
  const auto before = participants();
  const auto rows = history_rows();
  auto merged = session->merge_participants(request(1), kA, kB);
  ASSERT_FALSE(merged.has_value());
  EXPECT_TRUE(merged.error().get_if<EngineError::IoError>() != nullptr) << merged.error().message();
  auto created = session->create_participant(request(2), "Dee", "");
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(participants(), before);
  EXPECT_EQ(history_rows(), rows);
  EXPECT_EQ(track_participant(), kA);
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM participants"), 3);
}

TEST_F(ParticipantCommands, AClosedSessionRefusesThemAll) {
  ASSERT_TRUE(session->close().has_value());
  const EngineError unknown = EngineError::UnknownSession{};
  EXPECT_EQ(session->create_participant(request(1), "Dee", "").error(), unknown);
  EXPECT_EQ(session->rename_participant(request(2), kB, "Bob").error(), unknown);
  EXPECT_EQ(session->assign_track(request(3), track, kB).error(), unknown);
  EXPECT_EQ(session->merge_participants(request(4), kA, kB).error(), unknown);
  EXPECT_EQ(session->delete_participant(request(5), kC).error(), unknown);
}

}  // namespace
}  // namespace dravenil::session::testing
