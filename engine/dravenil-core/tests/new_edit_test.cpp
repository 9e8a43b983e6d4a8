#include "dravenil-core/edit_history.h"
#include "dravenil-core/history_rows.h"

#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {
namespace {

using test::id_ending;

const Cut recorded_cut{Frames{100}, Frames{200}, Frames{8}};

TEST(NewEditIntoRow, ACutGetsAFreshRandomCutIdEachTime) {
  const NewEdit edit{NewEdit::CutEdit{recorded_cut, CutHint::asr}};
  auto [first_id, first_payload] = edit.into_row();
  auto [second_id, second_payload] = edit.into_row();
  ASSERT_TRUE(first_id && second_id);
  EXPECT_NE(*first_id, *second_id);
  EXPECT_EQ(first_id->uuid().bytes()[6] >> 4, 4);
  EXPECT_EQ(first_payload, EditPayload(CutPayload{recorded_cut, CutHint::asr}));
  EXPECT_EQ(second_payload, first_payload);
}

TEST(NewEditIntoRow, RemoveNamesItsCutAndOtherKindsCarryNoCutId) {
  const auto named = id_ending<CutId>(9);
  auto [remove_id, remove_payload] = NewEdit{NewEdit::RemoveEdit{named}}.into_row();
  EXPECT_EQ(remove_id, named);
  EXPECT_EQ(remove_payload.kind(), EditKind::remove);

  const EditPayload passed[] = {
      DeleteInsertPayload{{}, EditId{4}},
      ChapterRemovePayload{{}, EditId{5}},
      DismissSoundPayload{{}, Frames{10}, Frames{20}},
      RetirePayload{{}, id_ending<ParticipantId>(1), std::nullopt},
      ReassignTrackPayload{{}, id_ending<TrackId>(2), std::nullopt, id_ending<ParticipantId>(1)},
  };
  for (const EditPayload& payload : passed) {
    auto [id, row_payload] = NewEdit{payload}.into_row();
    EXPECT_FALSE(id);
    EXPECT_EQ(row_payload, payload);
  }
}

TEST(NewEditIntoRow, RecordingGivesEveryRowOfTheBatchItsOwnDerivedRequestId) {
  History history;
  const auto request = id_ending<RequestId>(1);
  auto recorded = history.record_batch(
      request, {NewEdit{NewEdit::CutEdit{recorded_cut}}, NewEdit{DismissSoundPayload{{}, Frames{1}, Frames{2}}}});
  ASSERT_TRUE(recorded);
  const auto& rows = recorded->value.rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].request_id.to_string(), "8827fcc5-f073-506e-9707-f1aee7626ebc");
  EXPECT_EQ(rows[1].request_id.to_string(), "3c71fb1e-e23c-54b8-be8f-8c4f671a6332");
  EXPECT_NE(rows[0].request_id, rows[1].request_id);
}

TEST(SpeakerRows, CutsAloneChangeNoSpeakerState) {
  History history;
  ASSERT_TRUE(history.record_batch(id_ending<RequestId>(1),
                                   {NewEdit{NewEdit::CutEdit{recorded_cut}}, NewEdit{NewEdit::CutEdit{recorded_cut}}}));
  EXPECT_TRUE(undo_changes(history.undo_rows()).empty());
  EXPECT_TRUE(redo_changes(history.undo_rows()).empty());
}

TEST(SpeakerRows, UndoOfRetireThenReassignReversesTheReassignmentFirst) {
  const auto ann = id_ending<ParticipantId>(1);
  const auto bob = id_ending<ParticipantId>(2);
  const auto track = id_ending<TrackId>(3);
  History history;
  ASSERT_TRUE(history.record_batch(id_ending<RequestId>(1), {NewEdit{RetirePayload{{}, ann, bob}},
                                                             NewEdit{ReassignTrackPayload{{}, track, ann, bob}}}));
  using Change = SpeakerStateChange;
  EXPECT_EQ(undo_changes(history.undo_rows()),
            (std::vector<Change>{{Change::TrackAssignment{bob, ann, track}}, {Change::RetiredFlag{false, ann}}}));
  EXPECT_EQ(redo_changes(history.undo_rows()),
            (std::vector<Change>{{Change::RetiredFlag{true, ann}}, {Change::TrackAssignment{ann, bob, track}}}));
}

}  // namespace
}  // namespace dravenil::core
