#include "dravenil-core/edit_history.h"

#include "dravenil-testing/ids.h"
#include "frame_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {
namespace {

using dravenil::test::cut_id;
using dravenil::test::request;
using test::id_ending;
using testing::cut;

EngineError reused(std::uint8_t n) { return EngineError::RequestIdReused{request(n)}; }
EngineError not_active(std::uint8_t n) { return EngineError::CutNotActive{cut_id(n)}; }
const EngineError unknown = EngineError::UnknownCut{};

// Cut 1 at 100-200 (request 1), then nudged to 90-210 (request 2).
History cut_and_nudged() {
  History h;
  EXPECT_TRUE(h.record_cut(request(1), cut_id(1), cut(100, 200, 4), CutHint::asr));
  EXPECT_TRUE(h.record_nudge(request(2), cut_id(1), cut(90, 210, 6)));
  return h;
}

TEST(CutEdits, RecordingACutWritesOneRowAndActivatesIt) {
  History h;
  auto recorded = h.record_cut(request(1), cut_id(1), cut(100, 200, 4), CutHint::exact);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->value, (EditedCut{EditId{1}, cut(100, 200, 4)}));
  ASSERT_TRUE(recorded->append);
  ASSERT_EQ(recorded->append->rows.size(), 1U);
  const EditRow& row = recorded->append->rows.front();
  EXPECT_EQ(row.cut_id, cut_id(1));
  EXPECT_EQ(row.batch_id, request(1));
  EXPECT_EQ(row.payload, EditPayload(CutPayload{cut(100, 200, 4), CutHint::exact}));
  EXPECT_EQ(h.active().at(cut_id(1)).origin, CutOrigin::exact);
  EXPECT_EQ(h.cursor_seq(), EditId{1});
  EXPECT_TRUE(History::from_rows({h.rows().begin(), h.rows().end()}, h.cursor_seq()));
}

TEST(CutEdits, ARepeatedCutIsAnsweredWithItsFirstRow) {
  History h = cut_and_nudged();
  const std::size_t rows = h.rows().size();
  struct Case {
    const char* what;
    std::uint8_t request;
    std::uint8_t cut;
  };
  const Case cases[] = {
      {"the same request, after a nudge", 1, 1},
      {"a new request for an active cut", 3, 1},
  };
  for (const Case& c : cases) {
    auto checked = h.check_cut(request(c.request), cut_id(c.cut));
    ASSERT_TRUE(checked) << c.what;
    EXPECT_EQ(*checked, (EditedCut{EditId{1}, cut(100, 200, 4)})) << c.what;
    auto recorded = h.record_cut(request(c.request), cut_id(c.cut), cut(0, 50), CutHint::asr);
    ASSERT_TRUE(recorded) << c.what;
    EXPECT_EQ(recorded->value, (EditedCut{EditId{1}, cut(100, 200, 4)})) << c.what;
    EXPECT_FALSE(recorded->append) << c.what;
  }
  EXPECT_EQ(h.rows().size(), rows);
  EXPECT_EQ(h.check_cut(request(9), cut_id(9)).value(), std::nullopt) << "a new cut";
}

TEST(CutEdits, RefusalsLeaveTheHistoryAsItWas) {
  History h = cut_and_nudged();
  ASSERT_TRUE(h.record_remove(request(3), cut_id(1)));  // cut 1 restored
  ASSERT_TRUE(h.record_cut(request(4), cut_id(2), cut(500, 600), CutHint::asr));
  ASSERT_TRUE(
      h.record_batch(request(5), {NewEdit{NewEdit::CutEdit{cut(700, 800)}}, NewEdit{NewEdit::CutEdit{cut(900, 950)}}}));
  const std::vector<EditRow> before(h.rows().begin(), h.rows().end());

  struct Case {
    const char* what;
    Result<bool> outcome;  // whether anything was answered
    EngineError error;
  };
  auto answered = [](const auto& r) -> Result<bool> {
    if (!r) return std::unexpected(r.error());
    return true;
  };
  const Case cases[] = {
      {"cut: request of another cut", answered(h.record_cut(request(1), cut_id(2), cut(0, 1), CutHint::asr)),
       reused(1)},
      {"cut: request of a nudge", answered(h.record_cut(request(2), cut_id(1), cut(0, 1), CutHint::asr)), reused(2)},
      {"cut: request of a batch", answered(h.record_cut(request(5), cut_id(3), cut(0, 1), CutHint::asr)), reused(5)},
      {"cut: restored cut", answered(h.record_cut(request(6), cut_id(1), cut(0, 1), CutHint::asr)), not_active(1)},
      {"nudge: request of a cut", answered(h.record_nudge(request(4), cut_id(2), cut(0, 1))), reused(4)},
      {"nudge: restored cut", answered(h.record_nudge(request(6), cut_id(1), cut(0, 1))), not_active(1)},
      {"nudge: never cut", answered(h.record_nudge(request(6), cut_id(9), cut(0, 1))), unknown},
      {"remove: request of another remove", answered(h.record_remove(request(3), cut_id(2))), reused(3)},
      {"remove: restored cut", answered(h.record_remove(request(6), cut_id(1))), not_active(1)},
      {"remove: never cut", answered(h.record_remove(request(6), cut_id(9))), unknown},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.outcome) << c.what;
    EXPECT_EQ(c.outcome.error(), c.error) << c.what;
  }
  EXPECT_EQ(std::vector<EditRow>(h.rows().begin(), h.rows().end()), before);
  EXPECT_EQ(h.check_nudge(request(6), cut_id(9)).error(), unknown);
}

TEST(CutEdits, CuttingAnUndoneCutIsRefused) {
  History h;
  ASSERT_TRUE(h.record_cut(request(1), cut_id(1), cut(100, 200), CutHint::asr));
  ASSERT_TRUE(h.undo());
  EXPECT_EQ(h.check_cut(request(2), cut_id(1)).error(), not_active(1));
  // The undone request itself is still answered with what it recorded.
  EXPECT_EQ(*h.check_cut(request(1), cut_id(1)), (EditedCut{EditId{1}, cut(100, 200)}));
}

TEST(CutEdits, NudgesAndRemovesRepeatWithoutWriting) {
  History h = cut_and_nudged();
  auto nudge = h.record_nudge(request(2), cut_id(1), cut(0, 10));
  ASSERT_TRUE(nudge);
  EXPECT_EQ(nudge->value, (EditedCut{EditId{2}, cut(90, 210, 6)}));
  EXPECT_FALSE(nudge->append);
  EXPECT_EQ(*h.check_nudge(request(2), cut_id(1)), (EditedCut{EditId{2}, cut(90, 210, 6)}));
  EXPECT_EQ(h.check_nudge(request(3), cut_id(1)).value(), std::nullopt);

  auto removed = h.record_remove(request(3), cut_id(1));
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->value, EditId{3});
  ASSERT_TRUE(removed->append);
  EXPECT_TRUE(h.active().empty());
  auto again = h.record_remove(request(3), cut_id(1));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->value, EditId{3});
  EXPECT_FALSE(again->append);
  EXPECT_EQ(h.rows().size(), 3U);
}

TEST(CutEdits, SnapshotsShowTheNudgeAndOrderByStartThenEdit) {
  History h = cut_and_nudged();
  ASSERT_TRUE(h.record_cut(request(3), cut_id(3), cut(500, 600), CutHint::asr));
  ASSERT_TRUE(h.record_cut(request(4), cut_id(2), cut(500, 550), CutHint::asr));
  ASSERT_TRUE(h.record_cut(request(5), cut_id(4), cut(10, 20), CutHint::asr));
  const auto snapshots = h.cut_snapshots();
  ASSERT_EQ(snapshots.size(), 4U);
  EXPECT_EQ(snapshots[0].cut_id, cut_id(4));
  EXPECT_EQ(snapshots[1].cut_id, cut_id(1));
  EXPECT_EQ(snapshots[1].edit_id, EditId{2});
  EXPECT_EQ(snapshots[1].origin, CutOrigin::nudged);
  EXPECT_EQ(snapshots[1].batch_id, request(1));
  EXPECT_EQ((Cut{snapshots[1].start, snapshots[1].end, snapshots[1].fade}), cut(90, 210, 6));
  EXPECT_EQ(snapshots[2].cut_id, cut_id(3)) << "the older of two at the same start first";
  EXPECT_EQ(snapshots[3].cut_id, cut_id(2));
  EXPECT_EQ(h.active_cuts(), (std::vector{cut(10, 20), cut(90, 210, 6), cut(500, 600), cut(500, 550)}));
  EXPECT_EQ(h.other_active_cuts(cut_id(1)), (std::vector{cut(10, 20), cut(500, 600), cut(500, 550)}));
}

TEST(CutEdits, AnActiveCutWithoutItsCutRowIsCorrupt) {
  // Only a history that was not loaded through its checks can hold one: a
  // cut made active by a batch row that the cut id's first row is not.
  // Loading refuses such rows, so this builds it with append.
  History h;
  h.append(request(1), {{cut_id(1), NudgePayload{cut(0, 10)}}});
  h.append(request(2), {{cut_id(1), CutPayload{cut(0, 10), CutHint::asr}}});
  EXPECT_EQ(h.check_cut(request(3), cut_id(1)).error(),
            EngineError(EngineError::SessionCorrupt{"active cut " + cut_id(1).to_string() + " has no cut edit"}));
}

}  // namespace
}  // namespace dravenil::core
