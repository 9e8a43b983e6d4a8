#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_projection.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-testing/ids.h"
#include "edit_batch_summary.h"
#include "frame_values.h"
#include "history_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace dravenil::core {

namespace {

using dravenil::test::cut_id;
using dravenil::test::request;
using testing::cut;
using testing::frames;
using testing::host_track;
using testing::record;
using testing::seqs;
const ParticipantId someone = *ParticipantId::parse("11111111-2222-3333-4444-555555555555");

EditPayload correction() { return CorrectPayload{{}, host_track, frames(1), frames(2), "a", "b", std::nullopt}; }
EditPayload chapter() { return ChapterAddPayload{{}, ChapterAnchor::head(), "Intro"}; }

NewEdit new_cut(Cut c, CutHint hint = CutHint::asr) { return NewEdit{NewEdit::CutEdit{c, hint}}; }
NewEdit new_remove(CutId id) { return NewEdit{NewEdit::RemoveEdit{id}}; }
NewEdit new_edit(EditPayload p) { return NewEdit{std::move(p)}; }

// The history rebuilt from its own rows: what a project reopened finds.
History reloaded(const History& h) {
  auto loaded = History::from_rows({h.rows().begin(), h.rows().end()}, h.cursor_seq());
  EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().message());
  return loaded ? *loaded : History{};
}

TEST(EditHistory, AnEmptyHistoryHasNothingToUndoOrRedo) {
  History h;
  EXPECT_EQ(h.cursor(), Cursor{});
  EXPECT_EQ(h.undo().error(), EngineError(EngineError::NothingToUndo{}));
  EXPECT_EQ(h.redo().error(), EngineError(EngineError::NothingToRedo{}));
  EXPECT_TRUE(h.cut_snapshots().empty());
  EXPECT_TRUE(h.undo_rows().empty());
  EXPECT_TRUE(h.redo_rows().empty());
}

TEST(EditHistory, RecordingABatchWritesDerivedRowsAndMovesTheCursor) {
  History h;
  auto recorded = h.record_batch(
      request(1), {new_cut(cut(100, 200, 4), CutHint::exact), new_cut(cut(300, 400)), new_edit(correction())});
  ASSERT_TRUE(recorded);
  ASSERT_TRUE(recorded->append);
  const Append& written = *recorded->append;
  EXPECT_EQ(seqs(written.rows), (std::vector<EditId>{EditId{1}, EditId{2}, EditId{3}}));
  EXPECT_TRUE(written.superseded.empty());
  EXPECT_EQ(recorded->value.rows, written.rows);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(written.rows[i].batch_id, request(1));
    EXPECT_EQ(written.rows[i].request_id, edit_row_request_id(request(1).uuid(), i));
    EXPECT_EQ(written.rows[i].cut_id.has_value(), i < 2);
  }
  EXPECT_EQ(h.cursor_seq(), EditId{3});

  auto snapshots = h.cut_snapshots();
  ASSERT_EQ(snapshots.size(), 2U);
  EXPECT_EQ(snapshots[0].start, frames(100));
  EXPECT_EQ(snapshots[0].origin, CutOrigin::exact);
  EXPECT_EQ(snapshots[0].edit_id, EditId{1});
  EXPECT_EQ(snapshots[0].batch_id, request(1));
  EXPECT_EQ(snapshots[1].origin, CutOrigin::placed);
  EXPECT_EQ(h.active_cuts(), (std::vector<Cut>{cut(100, 200, 4), cut(300, 400)}));
  EXPECT_EQ(h.other_active_cuts(snapshots[0].cut_id), (std::vector<Cut>{cut(300, 400)}));

  const Cursor state = h.cursor();
  EXPECT_TRUE(state.undoable);
  EXPECT_FALSE(state.redoable);
  EXPECT_EQ(state.undo_batch, (BatchSummary{request(1), BatchKind::mixed, 2, 3}));
}

TEST(EditHistory, ARepeatedRequestIdAnswersWithWhatWasRecordedAndWritesNothing) {
  History h;
  auto first = record(h, 1, {new_cut(cut(1, 2))});
  record(h, 2, {new_edit(chapter())});
  h.undo().value();

  auto again = h.record_batch(request(1), {new_edit(correction()), new_edit(correction())});
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->append);
  EXPECT_EQ(again->value.rows, first.rows);
  EXPECT_EQ(h.rows().size(), 2U);
  // Nothing was superseded: the undone batch can still be redone.
  EXPECT_TRUE(h.cursor().redoable);

  auto empty = h.record_batch(request(3), {});
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->append);
  EXPECT_TRUE(empty->value.rows.empty());
  EXPECT_TRUE(h.cursor().redoable);
}

TEST(EditHistory, RemovingACutThatIsNotActiveRecordsNothing) {
  History h;
  auto cuts = record(h, 1, {new_cut(cut(1, 2)), new_cut(cut(5, 6))});
  const CutId first = *cuts.rows[0].cut_id;
  const CutId second = *cuts.rows[1].cut_id;

  auto twice = h.record_batch(request(2), {new_remove(first), new_remove(first)});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), EngineError(EngineError::CutNotActive{first}));

  auto unknown = h.record_batch(request(2), {new_remove(cut_id(9))});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), EngineError(EngineError::UnknownCut{}));

  // A cut-kind payload cannot come without its cut id.
  auto bare = h.record_batch(request(2), {new_edit(RemovePayload{})});
  ASSERT_FALSE(bare);
  EXPECT_TRUE(bare.error().is<EngineError::InvalidRange>());
  EXPECT_EQ(h.rows().size(), 2U);
  EXPECT_FALSE(h.batch(request(2)));

  record(h, 2, {new_remove(second)});
  h.undo().value();
  h.undo().value();
  auto undone = h.record_batch(request(3), {new_remove(first)});
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error(), EngineError(EngineError::CutNotActive{first}));
}

TEST(EditHistory, RecordingAfterUndoSupersedesTheUndoneBatches) {
  History h;
  record(h, 1, {new_cut(cut(1, 2))});
  auto b = record(h, 2, {new_cut(cut(10, 20)), new_edit(correction())});
  EXPECT_EQ(h.undo()->cursor, EditId{1});
  EXPECT_EQ(h.active_cuts(), (std::vector<Cut>{cut(1, 2)}));

  auto c = h.record_batch(request(3), {new_edit(chapter())});
  ASSERT_TRUE(c && c->append);
  EXPECT_EQ(seqs(c->append->rows), (std::vector<EditId>{EditId{4}}));
  EXPECT_EQ(c->append->superseded, (std::vector<EditId>{EditId{2}, EditId{3}}));
  EXPECT_EQ(h.redo().error(), EngineError(EngineError::NothingToRedo{}));
  auto old = h.batch(request(2));
  ASSERT_TRUE(old);
  ASSERT_EQ(old->size(), 2U);
  EXPECT_EQ((*old)[0].superseded_by_seq, EditId{4});
  EXPECT_EQ((*old)[1].superseded_by_seq, EditId{4});

  // Undo passes over the superseded batch to the last live row before.
  auto back = h.undo();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cursor, EditId{1});
  EXPECT_EQ(back->state.redo_batch, (BatchSummary{request(3), BatchKind::chapter, 0, 1}));
  EXPECT_EQ(back->state.undo_batch, (BatchSummary{request(1), BatchKind::cut, 1, 1}));
  // And redo passes over it to the next live batch.
  EXPECT_EQ(seqs(h.redo_rows()), (std::vector<EditId>{EditId{4}}));
  EXPECT_EQ(h.redo()->cursor, EditId{4});

  // The same history reopened is in the same state.
  History again = reloaded(h);
  EXPECT_EQ(again.cursor(), h.cursor());
  EXPECT_EQ(again.active(), h.active());
}

TEST(EditHistory, UndoingANudgeRestoresTheCutAsItWas) {
  for (CutHint hint : {CutHint::asr, CutHint::exact}) {
    History h;
    auto made = record(h, 1, {new_cut(cut(100, 200, 2), hint)});
    const CutId id = *made.rows[0].cut_id;
    h.append(request(2), {{id, NudgePayload{cut(90, 210, 6)}}});
    ASSERT_EQ(h.cut_snapshots().size(), 1U);
    EXPECT_EQ(h.cut_snapshots()[0].origin, CutOrigin::nudged);
    EXPECT_EQ(h.cut_snapshots()[0].edit_id, EditId{2});
    EXPECT_EQ(h.cut_snapshots()[0].batch_id, request(1));

    ASSERT_TRUE(h.undo());
    const ActiveCut& restored = h.active().at(id);
    EXPECT_EQ(restored.cut, cut(100, 200, 2));
    EXPECT_EQ(restored.edit_id, EditId{1});
    EXPECT_EQ(restored.origin, hint == CutHint::exact ? CutOrigin::exact : CutOrigin::placed);

    ASSERT_TRUE(h.redo());
    EXPECT_EQ(h.active().at(id).cut, cut(90, 210, 6));
    EXPECT_EQ(h.active().at(id).origin, CutOrigin::nudged);
  }
}

TEST(EditHistory, UndoingTheFirstBatchEmptiesTheCursorAndRedoReappliesIt) {
  History h;
  auto made = record(h, 1, {new_cut(cut(1, 2)), new_cut(cut(3, 4))});
  auto removed = record(h, 2, {new_remove(*made.rows[0].cut_id)});
  EXPECT_EQ(h.active_cuts(), (std::vector<Cut>{cut(3, 4)}));
  EXPECT_EQ(h.cursor().undo_batch->kind, BatchKind::remove);

  EXPECT_EQ(h.undo()->cursor, EditId{2});
  EXPECT_EQ(h.active_cuts(), (std::vector<Cut>{cut(1, 2), cut(3, 4)}));
  auto first = h.undo();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->cursor, EditId{0});
  EXPECT_FALSE(first->state.undoable);
  EXPECT_EQ(first->state.redo_batch, (BatchSummary{request(1), BatchKind::cut, 2, 2}));
  EXPECT_TRUE(h.active().empty());
  EXPECT_EQ(h.undo().error(), EngineError(EngineError::NothingToUndo{}));
  EXPECT_EQ(reloaded(h).redo_rows().size(), 2U);

  EXPECT_EQ(h.redo()->cursor, EditId{2});
  EXPECT_EQ(h.redo()->cursor, EditId{3});
  EXPECT_EQ(h.active_cuts(), (std::vector<Cut>{cut(3, 4)}));
  EXPECT_EQ(h.redo().error(), EngineError(EngineError::NothingToRedo{}));
}

TEST(EditHistory, CutsStartingTogetherAreListedOldestFirst) {
  History h;
  // Cut ids chosen so that map order and edit order disagree.
  h.append(request(1), {{cut_id(9), CutPayload{cut(50, 60), CutHint::asr}}});
  h.append(request(2), {{cut_id(1), CutPayload{cut(50, 70), CutHint::asr}}});
  h.append(request(3), {{cut_id(5), CutPayload{cut(10, 20), CutHint::asr}}});
  auto snapshots = h.cut_snapshots();
  ASSERT_EQ(snapshots.size(), 3U);
  EXPECT_EQ(snapshots[0].cut_id, cut_id(5));
  EXPECT_EQ(snapshots[1].cut_id, cut_id(9));
  EXPECT_EQ(snapshots[2].cut_id, cut_id(1));
}

struct Summarised {
  std::string name;
  std::vector<EditPayload> payloads;
  BatchKind kind;
};

TEST(EditBatchSummary, KindFollowsTheRowsOfTheBatch) {
  const auto retire = [](std::optional<ParticipantId> into) { return EditPayload(RetirePayload{{}, someone, into}); };
  const auto reassign = [](std::optional<ParticipantId> to) {
    return EditPayload(ReassignTrackPayload{{}, host_track, someone, to});
  };
  const auto rebind = [](std::optional<ParticipantId> to) {
    return EditPayload(RebindPayload{{}, SpeakerRunId{}, SpeakerSlot{}, std::nullopt, to});
  };
  const auto assign = [](std::optional<ParticipantId> who) {
    return EditPayload(AssignSpeakerPayload{{}, host_track, frames(1), frames(2), who});
  };
  const std::vector<Summarised> cases = {
      {"retire into", {retire(someone)}, BatchKind::merge_speaker},
      {"retire alone", {retire(std::nullopt)}, BatchKind::delete_speaker},
      {"retire, nobody receives",
       {reassign(std::nullopt), retire(std::nullopt), rebind(std::nullopt), assign(std::nullopt)},
       BatchKind::delete_speaker},
      {"retire, a track moves", {retire(std::nullopt), reassign(someone)}, BatchKind::merge_speaker},
      {"retire, a slot moves", {rebind(someone), retire(std::nullopt)}, BatchKind::merge_speaker},
      {"retire, speech assigned", {retire(std::nullopt), assign(someone)}, BatchKind::merge_speaker},
      {"speaker kinds", {rebind(someone), assign(std::nullopt), reassign(someone)}, BatchKind::assign_speaker},
      {"correct and chapter", {correction(), chapter()}, BatchKind::mixed},
      {"chapter kinds",
       {chapter(), ChapterRenamePayload{{}, EditId{1}, "x"}, ChapterMovePayload{{}, EditId{1}, ChapterAnchor::head()},
        ChapterRemovePayload{{}, EditId{1}}},
       BatchKind::chapter},
      {"cut and nudge", {CutPayload{cut(1, 2), CutHint::asr}, NudgePayload{cut(1, 3)}}, BatchKind::mixed},
      {"dismissed sounds",
       {DismissSoundPayload{{}, frames(1), frames(2)}, DismissSoundPayload{{}, frames(3), frames(4)}},
       BatchKind::dismiss_sound},
      {"inserts", {InsertPayload{{}, host_track, frames(1), frames(2), "x", {}}}, BatchKind::insert},
      {"no rows", {}, BatchKind::mixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EditRow> rows;
    for (const auto& payload : c.payloads) {
      std::optional<CutId> id;
      if (is_cut_kind(payload.kind())) id = cut_id(1);
      rows.push_back(EditRow{EditId{rows.size() + 1}, request(0), request(1), id, payload, std::nullopt});
    }
    const BatchSummary summary = summarise_batch(request(1), rows);
    EXPECT_EQ(summary.kind, c.kind);
    EXPECT_EQ(summary.edits, c.payloads.size());
  }
}

// ---- Loading stored rows ------------------------------------------------

// Rows as the store keeps them: a cut with a nudge (batch 1), a correction
// (batch 2), a superseded cut (batch 3) and a chapter that superseded it
// (batch 4). Cursor at 5.
struct Stored {
  std::vector<EditRow> rows;
  EditId cursor{5};

  static EditRow row(std::uint64_t seq, std::uint8_t batch, std::uint32_t k, std::optional<CutId> id,
                     EditPayload payload, std::optional<std::uint64_t> superseded = std::nullopt) {
    EditRow r{EditId{seq}, edit_row_request_id(request(batch).uuid(), k), request(batch), id, std::move(payload),
              std::nullopt};
    if (superseded) r.superseded_by_seq = EditId{*superseded};
    return r;
  }

  Stored() {
    rows = {
        row(1, 1, 0, cut_id(1), CutPayload{cut(10, 20), CutHint::asr}),
        row(2, 1, 1, cut_id(1), NudgePayload{cut(8, 22)}),
        row(3, 2, 0, std::nullopt, correction()),
        row(4, 3, 0, cut_id(2), CutPayload{cut(30, 40), CutHint::exact}, 5),
        row(5, 4, 0, std::nullopt, chapter()),
    };
  }

  std::string load_fault() const {
    auto loaded = History::from_rows(rows, cursor);
    if (loaded) return "loaded";
    const auto* corrupt = loaded.error().get_if<EngineError::SessionCorrupt>();
    return corrupt ? corrupt->detail : loaded.error().message();
  }
};

TEST(EditHistoryLoad, StoredRowsLoadIntoTheStateAtTheCursor) {
  Stored stored;
  auto h = History::from_rows(stored.rows, stored.cursor);
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(h->cursor_seq(), EditId{5});
  EXPECT_EQ(h->active_cuts(), (std::vector<Cut>{cut(8, 22)}));
  EXPECT_EQ(h->cursor().undo_batch, (BatchSummary{request(4), BatchKind::chapter, 0, 1}));
  EXPECT_EQ(seqs(h->undo_rows()), (std::vector<EditId>{EditId{5}}));
  EXPECT_EQ(h->undo()->cursor, EditId{3});
  EXPECT_EQ(h->undo()->cursor, EditId{2});
  EXPECT_EQ(h->active_cuts(), (std::vector<Cut>{cut(8, 22)}));
  EXPECT_EQ(h->undo()->cursor, EditId{0});
  EXPECT_TRUE(h->active().empty());

  stored.cursor = EditId{2};
  auto partly = History::from_rows(stored.rows, stored.cursor);
  ASSERT_TRUE(partly);
  EXPECT_EQ(partly->cursor().redo_batch->id, request(2));
  EXPECT_EQ(partly->active().at(cut_id(1)).edit_id, EditId{2});

  stored.cursor = EditId{0};
  EXPECT_EQ(stored.load_fault(), "loaded");
  EXPECT_EQ(History::from_rows({}, EditId{0})->cursor(), Cursor{});
}

struct Fault {
  std::string name;
  void (*spoil)(Stored&);
  std::string detail;
};

TEST(EditHistoryLoad, EachInconsistencyIsReportedAsACorruptSession) {
  const std::string batch1 = request(1).to_string();
  const std::string batch3 = request(3).to_string();
  const std::string cut2 = cut_id(2).to_string();
  const std::vector<Fault> cases = {
      {"first seq 0", [](Stored& s) { s.rows[0].seq = EditId{0}; }, "edit 0 follows edit 0"},
      {"repeated seq", [](Stored& s) { s.rows[2].seq = EditId{2}; }, "edit 2 follows edit 2"},
      {"seq beyond the database", [](Stored& s) { s.rows[4].seq = EditId{std::uint64_t{1} << 63}; },
       "edit 9223372036854775808 follows edit 4"},
      {"cut kind without cut id", [](Stored& s) { s.rows[1].cut_id.reset(); }, "edit 2 (nudge) has a wrong cut_id"},
      {"other kind with cut id", [](Stored& s) { s.rows[2].cut_id = cut_id(1); },
       "edit 3 (correct) has a wrong cut_id"},
      {"superseded by a missing row", [](Stored& s) { s.rows[3].superseded_by_seq = EditId{9}; },
       "edit 4 is superseded by missing edit 9"},
      {"superseded by an earlier row", [](Stored& s) { s.rows[3].superseded_by_seq = EditId{3}; },
       "edit 4 is superseded by missing edit 3"},
      {"live nudge of a superseded cut",
       [](Stored& s) {
         s.rows[0].superseded_by_seq = EditId{3};
         s.rows[1].superseded_by_seq = EditId{3};
         s.rows[1] = Stored::row(2, 9, 0, cut_id(1), NudgePayload{cut(8, 22)});
       },
       "edit 2 (nudge) finds its cut out of state"},
      {"live cut made twice", [](Stored& s) { s.rows[3] = Stored::row(4, 3, 0, cut_id(1), CutPayload{cut(1, 2)}); },
       "edit 4 (cut) finds its cut out of state"},
      {"row id not derived", [](Stored& s) { s.rows[1].request_id = edit_row_request_id(request(1).uuid(), 0); },
       "edit 2 does not continue batch " + batch1 + " as written"},
      {"batch interrupted",
       [](Stored& s) {
         s.rows[2] = Stored::row(3, 1, 2, std::nullopt, correction());
         s.rows[3] = Stored::row(4, 3, 0, cut_id(2), CutPayload{cut(1, 2)}, 5);
         s.rows[4] = Stored::row(5, 1, 3, std::nullopt, chapter());
       },
       "edit 5 does not continue batch " + batch1 + " as written"},
      {"batch half superseded",
       [](Stored& s) {
         s.rows[4] = Stored::row(5, 3, 1, std::nullopt, chapter());
         s.rows[3].superseded_by_seq = EditId{5};
         s.cursor = EditId{3};
       },
       "edit 5 does not continue batch " + batch3 + " as written"},
      {"superseded nudge before its cut",
       [](Stored& s) { s.rows[3] = Stored::row(4, 3, 0, cut_id(2), NudgePayload{cut(1, 2)}, 5); },
       "edit 4 (nudge) of cut " + cut2 + " is out of order"},
      {"superseded second cut row of a cut",
       [](Stored& s) { s.rows[3] = Stored::row(4, 3, 0, cut_id(1), CutPayload{cut(1, 2)}, 5); },
       "edit 4 (cut) of cut " + cut_id(1).to_string() + " is out of order"},
      {"cursor inside a batch", [](Stored& s) { s.cursor = EditId{1}; },
       "cursor at edit 1 is not the end of a surviving batch"},
      {"cursor at a superseded row", [](Stored& s) { s.cursor = EditId{4}; },
       "cursor at edit 4 is not the end of a surviving batch"},
      {"cursor past the rows", [](Stored& s) { s.cursor = EditId{6}; },
       "cursor at edit 6 is not the end of a surviving batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stored stored;
    c.spoil(stored);
    EXPECT_EQ(stored.load_fault(), c.detail);
  }
}

TEST(EditHistoryLoad, TheFirstFailingPassNamesTheFault) {
  // Wrong cut id on row 3 and a bad order on row 5: order is checked first.
  Stored stored;
  stored.rows[2].cut_id = cut_id(1);
  stored.rows[4].seq = EditId{4};
  EXPECT_EQ(stored.load_fault(), "edit 4 follows edit 4");
}

}  // namespace
}  // namespace dravenil::core

namespace dravenil::core {
namespace {

TEST(EditProjection, ProjectsTheActiveCutsIntoSnapshotsPlaylistAndUndoState) {
  History h;
  EXPECT_TRUE(h.project(Frames{0}).cuts.empty());
  EXPECT_EQ(h.project(Frames{1000}).playlist.output_length, Frames{1000});

  auto made = h.record_batch(RequestId::make(),
                             {NewEdit{NewEdit::CutEdit{Cut{Frames{100}, Frames{300}, Frames{0}}, CutHint::exact}}});
  ASSERT_TRUE(made);
  const EditProjection projection = h.project(Frames{1000});
  EXPECT_EQ(projection.cuts, h.cut_snapshots());
  EXPECT_EQ(projection.cursor, h.cursor());
  EXPECT_EQ(projection.playlist.output_length, Frames{800});
  ASSERT_EQ(projection.playlist.joins.size(), 1U);
  EXPECT_EQ(projection.playlist.joins[0].source_start, Frames{100});

  SessionSnapshot snapshot;
  snapshot.out_len = Frames{5};
  snapshot.cuts = std::vector<CutSnapshot>(3);
  projection.fill(snapshot);
  EXPECT_EQ(snapshot.cuts, projection.cuts);
  EXPECT_EQ(snapshot.cursor, projection.cursor);
  EXPECT_EQ(snapshot.out_len, Frames{800});
}

}  // namespace
}  // namespace dravenil::core

namespace dravenil::core {
namespace {

TEST(EditHistory, AppendingNoEditsLeavesUndoneBatchesRedoable) {
  History h;
  h.append(RequestId::make(), {{std::nullopt, chapter()}});
  ASSERT_TRUE(h.undo());
  const Append nothing = h.append(RequestId::make(), {});
  EXPECT_TRUE(nothing.rows.empty());
  EXPECT_TRUE(nothing.superseded.empty());
  EXPECT_TRUE(h.cursor().redoable);
}

}  // namespace
}  // namespace dravenil::core

namespace dravenil::core {
namespace {

// Any mix of recording, undo and redo keeps the active cuts equal to the
// replay of the live rows up to the cursor, and the rows load back into the
// same state.
TEST(EditHistory, ActiveCutsAlwaysEqualTheReplayOfTheLiveRowsUpToTheCursor) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1664525U + 1013904223U;
    return (seed >> 8) % bound;
  };
  History h;
  for (int step = 0; step < 400; ++step) {
    const auto choice = next(10);
    if (choice < 2) {
      (void)h.undo();
    } else if (choice < 3) {
      (void)h.redo();
    } else {
      std::vector<History::Edit> edits;
      const auto count = 1 + next(3);
      for (std::uint32_t i = 0; i < count; ++i) {
        const auto at = std::uint64_t{next(1000)};
        const auto& active = h.active();
        const auto what = next(4);
        if (what == 0 || active.empty()) {
          edits.push_back({CutId::make(), CutPayload{Cut{frames(at), frames(at + 5), frames(0)},
                                                     next(2) ? CutHint::exact : CutHint::asr}});
        } else {
          auto it = active.begin();
          std::advance(it, next(static_cast<std::uint32_t>(active.size())));
          if (what == 1)
            edits.push_back({it->first, NudgePayload{Cut{frames(at), frames(at + 9), frames(2)}}});
          else if (what == 2)
            edits.push_back({it->first, RemovePayload{}});
          else
            edits.push_back({std::nullopt, correction()});
          if (what != 3) {
            // One edit per cut per batch keeps the batch valid.
            h.append(RequestId::make(), std::move(edits));
            edits.clear();
            continue;
          }
        }
      }
      if (!edits.empty()) h.append(RequestId::make(), std::move(edits));
    }

    ActiveCuts replayed;
    for (const EditRow& row : h.rows()) {
      if (row.seq <= h.cursor_seq() && row.live()) {
        ASSERT_TRUE(replay::apply(replayed, row));
      }
    }
    ASSERT_EQ(h.active(), replayed) << "step " << step;
  }
  // The walk did supersede batches and leave cuts active.
  EXPECT_GT(std::ranges::count_if(h.rows(), [](const EditRow& r) { return !r.live(); }), 10);
  EXPECT_FALSE(h.active().empty());
  History again = reloaded(h);
  EXPECT_EQ(again.active(), h.active());
  EXPECT_EQ(again.cursor(), h.cursor());
  EXPECT_EQ(again.rows().size(), h.rows().size());
}

}  // namespace
}  // namespace dravenil::core
