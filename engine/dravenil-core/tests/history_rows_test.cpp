#include "dravenil-core/history_rows.h"
#include "dravenil-core/edit_history.h"
#include "history_fixture.h"
#include "named_ids.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {
namespace {

using testing::ann;
using testing::bob;
using testing::host_track;
using testing::seqs;

const TrackId other_track = *TrackId::parse("99112233-4455-6677-8899-aabbccddeeff");

History::Edit edit(EditPayload payload) { return {std::nullopt, std::move(payload)}; }
EditPayload dismiss(std::uint64_t start) { return DismissSoundPayload{{}, Frames{start}, Frames{start + 10}}; }

TEST(HistoryRows, OnlyLiveAppliedRowsSurvive) {
  History h;
  const EditPayload chapter = ChapterAddPayload{{}, ChapterAnchor::head(), "x"};
  const EditPayload cut = CutPayload{Cut{Frames{1}, Frames{2}, Frames{0}}, CutHint::asr};
  const EditPayload correct = CorrectPayload{{}, host_track, Frames{1}, Frames{2}, "a", "b", {}};
  h.append(RequestId::make(), {edit(dismiss(0)), edit(chapter)});
  h.append(RequestId::make(), {{CutId::make(), cut}, edit(dismiss(0))});
  h.append(RequestId::make(), {edit(dismiss(50))});
  ASSERT_TRUE(h.undo());
  // Supersedes the dismissal at 50 (seq 5).
  h.append(RequestId::make(), {edit(correct)});

  EXPECT_EQ(seqs(surviving_overlays(h)), (std::vector<EditId>{EditId{1}, EditId{4}, EditId{6}}));
  EXPECT_EQ(dismissed_sounds(h), (std::vector<FrameSpan>{{Frames{0}, Frames{10}}, {Frames{0}, Frames{10}}}));
  EXPECT_FALSE(surviving(h.rows()[4], EditId{6}));

  ASSERT_TRUE(h.undo());
  ASSERT_TRUE(h.undo());
  ASSERT_TRUE(h.undo());
  EXPECT_TRUE(surviving_overlays(h).empty());
  EXPECT_TRUE(dismissed_sounds(h).empty());
}

TEST(HistoryRows, UndoReversesSpeakerChangesLastFirstAndRedoReplaysThem) {
  History h;
  h.append(RequestId::make(),
           {edit(ReassignTrackPayload{{}, host_track, ann, bob}),
            edit(CorrectPayload{{}, host_track, Frames{1}, Frames{2}, "a", "b", {}}), edit(RetirePayload{{}, ann, bob}),
            edit(ReassignTrackPayload{{}, other_track, std::nullopt, ann})});
  using Change = SpeakerStateChange;
  EXPECT_EQ(undo_changes(h.undo_rows()), (std::vector<Change>{{Change::TrackAssignment{ann, std::nullopt, other_track}},
                                                              {Change::RetiredFlag{false, ann}},
                                                              {Change::TrackAssignment{bob, ann, host_track}}}));
  ASSERT_TRUE(h.undo());
  EXPECT_EQ(redo_changes(h.redo_rows()),
            (std::vector<Change>{{Change::TrackAssignment{ann, bob, host_track}},
                                 {Change::RetiredFlag{true, ann}},
                                 {Change::TrackAssignment{std::nullopt, ann, other_track}}}));
  EXPECT_TRUE(undo_changes(h.undo_rows()).empty());
}

}  // namespace
}  // namespace dravenil::core
