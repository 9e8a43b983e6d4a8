// Recording in place and rolling back: after a rollback the history must be
// the one it was, down to every index a later operation reads.
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_projection.h"
#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

#include "frame_values.h"

#include <functional>
#include <string>
#include <vector>

namespace dravenil::core {
namespace {

using dravenil::test::cut_id;
using dravenil::test::request;

Cut faded_cut(std::uint64_t start, std::uint64_t end) { return testing::cut(start, end, 2); }
const TrackId rollback_track = *TrackId::parse("00112233-4455-6677-8899-aabbccddeeff");
EditPayload rollback_correction() {
  return CorrectPayload{{}, rollback_track, testing::frames(1), testing::frames(2), "a", "b", std::nullopt};
}

// Cuts 1 and 2, a nudge of 1, cut 3 and its removal, a correction, cut 4,
// with the last `undone` batches undone.
History history_with_undone(int undone) {
  History h;
  h.append(request(1), {{cut_id(1), CutPayload{faded_cut(100, 200), CutHint::asr}},
                        {cut_id(2), CutPayload{faded_cut(300, 400), CutHint::exact}}});
  h.append(request(2), {{cut_id(1), NudgePayload{faded_cut(90, 210)}}});
  h.append(request(3), {{cut_id(3), CutPayload{faded_cut(500, 600), CutHint::asr}}});
  h.append(request(4), {{cut_id(3), RemovePayload{}}});
  h.append(request(5), {{std::nullopt, rollback_correction()}});
  h.append(request(6), {{cut_id(4), CutPayload{faded_cut(700, 800), CutHint::asr}}});
  for (int i = 0; i < undone; ++i) EXPECT_TRUE(h.undo());
  return h;
}

// Everything the public interface tells of the two histories agrees.
void expect_same_history(const History& got, const History& want, const std::string& label) {
  SCOPED_TRACE(label);
  ASSERT_EQ(std::vector<EditRow>(got.rows().begin(), got.rows().end()),
            std::vector<EditRow>(want.rows().begin(), want.rows().end()));
  EXPECT_EQ(got.cursor_seq(), want.cursor_seq());
  EXPECT_EQ(got.cursor(), want.cursor());
  EXPECT_EQ(got.active(), want.active());
  EXPECT_EQ(got.cut_snapshots(), want.cut_snapshots());
  EXPECT_EQ(got.active_cuts(), want.active_cuts());
  EXPECT_EQ(got.cuts_near(testing::frames(250), testing::frames(260)),
            want.cuts_near(testing::frames(250), testing::frames(260)));
  EXPECT_EQ(got.project(testing::frames(1000)), want.project(testing::frames(1000)));
  EXPECT_TRUE(std::ranges::equal(got.undo_rows(), want.undo_rows()));
  EXPECT_TRUE(std::ranges::equal(got.redo_rows(), want.redo_rows()));
  for (std::uint8_t r = 1; r <= 9; ++r) {
    const auto a = got.batch(request(r));
    const auto b = want.batch(request(r));
    ASSERT_EQ(a.has_value(), b.has_value()) << "batch " << int(r);
    if (a) {
      EXPECT_TRUE(std::ranges::equal(*a, *b)) << "batch " << int(r);
    }
  }
  for (std::uint8_t c = 1; c <= 9; ++c) {
    // Known, active and unknown cuts answer from the per-cut index.
    EXPECT_EQ(got.check_cut(request(50), cut_id(c)), want.check_cut(request(50), cut_id(c))) << "cut " << int(c);
    EXPECT_EQ(got.check_remove(request(50), cut_id(c)), want.check_remove(request(50), cut_id(c))) << "cut " << int(c);
  }
}

struct Recording {
  std::string name;
  std::function<bool(History&)> record;
};

TEST(EditHistoryRollback, RestoresTheHistoryExactlyAfterEachKindOfRecording) {
  const std::vector<Recording> recordings{
      {"cut",
       [](History& h) { return h.record_cut(request(9), cut_id(9), faded_cut(900, 950), CutHint::asr).has_value(); }},
      {"nudge", [](History& h) { return h.record_nudge(request(9), cut_id(2), faded_cut(290, 420)).has_value(); }},
      {"remove", [](History& h) { return h.record_remove(request(9), cut_id(1)).has_value(); }},
      {"batch",
       [](History& h) {
         return h
             .record_batch(request(9), {NewEdit{NewEdit::CutEdit{faded_cut(850, 870), CutHint::asr}},
                                        NewEdit{NewEdit::RemoveEdit{cut_id(2)}}, NewEdit{rollback_correction()}})
             .has_value();
       }},
  };
  // At the end of the history, and with undone batches the recording
  // supersedes (one holding a cut, one not).
  for (int undone : {0, 2, 3}) {
    for (const Recording& recording : recordings) {
      const std::string label = recording.name + " after " + std::to_string(undone) + " undone";
      const History untouched = history_with_undone(undone);
      History h = history_with_undone(undone);
      const History::Mark mark = h.mark();
      ASSERT_TRUE(recording.record(h)) << label;
      ASSERT_GT(h.rows().size(), untouched.rows().size()) << label;
      h.rollback(mark);
      expect_same_history(h, untouched, label);

      // What later operations read is restored too: both histories walk the
      // same undo, redo and recording.
      History want = untouched;
      for (History* each : {&h, &want}) {
        (void)each->undo();
        (void)each->redo();
        (void)each->redo();
        each->append(request(8), {{cut_id(8), CutPayload{faded_cut(960, 990), CutHint::asr}}});
        (void)each->undo();
      }
      expect_same_history(h, want, label + ", walked on");
    }
  }
}

TEST(EditHistoryRollback, TakesBackSeveralRecordingsAndNothingWhenNothingWasRecorded) {
  const History untouched = history_with_undone(1);
  History h = history_with_undone(1);
  const History::Mark mark = h.mark();
  ASSERT_TRUE(h.record_cut(request(9), cut_id(9), faded_cut(900, 950), CutHint::asr));
  ASSERT_TRUE(h.record_nudge(request(8), cut_id(9), faded_cut(890, 960)));
  // A repeated request records nothing.
  ASSERT_TRUE(h.record_remove(request(4), cut_id(3)));
  h.rollback(mark);
  expect_same_history(h, untouched, "several");

  h.rollback(h.mark());
  expect_same_history(h, untouched, "nothing");
}

TEST(EditHistoryRollback, PendingRecordingRollsBackUnlessKept) {
  const History untouched = history_with_undone(2);
  History h = history_with_undone(2);
  {
    PendingRecording pending(h);
    ASSERT_TRUE(h.record_remove(request(9), cut_id(2)));
  }
  expect_same_history(h, untouched, "dropped");
  {
    PendingRecording pending(h);
    ASSERT_TRUE(h.record_remove(request(9), cut_id(2)));
    pending.keep();
  }
  EXPECT_FALSE(h.active().contains(cut_id(2)));
  EXPECT_EQ(h.rows().size(), untouched.rows().size() + 1);
}

}  // namespace
}  // namespace dravenil::core

namespace dravenil::core {
namespace {

// A generation change says the applied non-cut rows may differ; keeping one
// promises they are the same, so only changes to cuts may keep it.
TEST(EditHistoryGeneration, MovesWhenAnAppliedNonCutRowComesOrGoes) {
  struct Case {
    std::string what;
    std::function<void(History&)> change;
    bool moves;
  };
  const std::vector<Case> cases{
      {"a cut",
       [](History& h) {
         h.append(request(7), {{cut_id(5), CutPayload{faded_cut(900, 950), CutHint::asr}}});
       },
       false},
      {"a correction",
       [](History& h) {
         h.append(request(7), {{std::nullopt, rollback_correction()}});
       },
       true},
      {"undoing a cut", [](History& h) { EXPECT_TRUE(h.undo()); }, false},
      {"undoing the correction",
       [](History& h) {
         EXPECT_TRUE(h.undo());
         EXPECT_TRUE(h.undo());
       },
       true},
      {"a correction taken back",
       [](History& h) {
         PendingRecording pending(h);
         h.append(request(7), {{std::nullopt, rollback_correction()}});
       },
       true},
      {"a cut taken back",
       [](History& h) {
         PendingRecording pending(h);
         h.append(request(7), {{cut_id(5), CutPayload{faded_cut(900, 950), CutHint::asr}}});
       },
       false},
  };
  for (const Case& c : cases) {
    History history = history_with_undone(0);
    const History copy = history;
    EXPECT_EQ(copy.non_cut_generation(), history.non_cut_generation()) << c.what;
    c.change(history);
    EXPECT_EQ(history.non_cut_generation() != copy.non_cut_generation(), c.moves) << c.what;
  }
  // Redoing the correction is a change too, and never back to a generation
  // seen before.
  History history = history_with_undone(2);
  const std::uint64_t undone = history.non_cut_generation();
  ASSERT_TRUE(history.redo());
  EXPECT_NE(history.non_cut_generation(), undone);
}

}  // namespace
}  // namespace dravenil::core
