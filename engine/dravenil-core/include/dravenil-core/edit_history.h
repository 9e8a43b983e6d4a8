#pragma once

// The edit history of a project: every edit row ever recorded, grouped in
// batches (one per mutating command), and a cursor saying how far it is
// applied. Rows are only ever added. Undo and redo move the cursor over whole
// batches; recording while undone batches lie after the cursor supersedes
// them for good. The active cuts are the replay of the live rows up to the
// cursor, kept up to date incrementally.
//
// A plain value: no input or output, no lock. Callers record in place, store
// the Append it reports, and take the recording back (a PendingRecording)
// when that store fails.

#include "dravenil-core/active_cut.h"
#include "dravenil-core/active_cut_order.h"
#include "dravenil-core/cursor.h"
#include "dravenil-core/cut.h"
#include "dravenil-core/cut_hint.h"
#include "dravenil-core/cut_snapshot.h"
#include "dravenil-core/edit_payload.h"
#include "dravenil-core/edit_row.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace dravenil::core {

struct EditProjection;
struct ChapterRecord;
struct ChapterReplay;

// What one recording wrote. The caller stores it in one transaction: each
// superseded row gets `superseded_by_seq` = the first new row's seq, the new
// rows are inserted, and the stored cursor becomes the last new row's seq.
struct Append {
  std::vector<EditRow> rows;
  // Ascending.
  std::vector<EditId> superseded;

  friend bool operator==(const Append&, const Append&) = default;
};

// The value of a recording, and what it wrote (none when nothing was: a
// repeated request id, or nothing to record).
template <class T>
struct Recorded {
  T value;
  std::optional<Append> append;
};

// The rows of a recorded batch (copies) and its request id.
struct BatchRecord {
  std::vector<EditRow> rows;
  RequestId request_id;
};

// One edit handed to History::record_batch.
struct NewEdit {
  // A new cut; it gets a new random cut id.
  struct CutEdit {
    Cut cut;
    CutHint hint = CutHint::asr;
  };
  // Restores an active cut.
  struct RemoveEdit {
    CutId cut_id;
  };

  // Any other kind is its payload (nudges are never recorded in batches).
  std::variant<CutEdit, RemoveEdit, EditPayload> value;

  // The row's cut id and payload.
  std::pair<std::optional<CutId>, EditPayload> into_row() const;
};

// A cut or nudge row: its edit and the edges it set.
struct EditedCut {
  EditId edit_id;
  Cut cut;

  friend bool operator==(const EditedCut&, const EditedCut&) = default;
};

// Where undo or redo left the cursor, and the undo state there.
struct CursorMove {
  EditId cursor;
  Cursor state;
};

class History {
 public:
  using Edit = std::pair<std::optional<CutId>, EditPayload>;

  // An empty history: no rows, cursor 0, no active cuts.
  History() = default;

  // The stored rows in seq order and the stored cursor. Every fault is
  // SessionCorrupt naming the first fault found; no history is built.
  static Result<History> from_rows(std::vector<EditRow> rows, EditId cursor);

  // Appends `edits` as one batch under `request_id`, superseding every live
  // row after the cursor; no edits append nothing. Neither the request id
  // nor the edits are checked: the recording operations check them first.
  Append append(const RequestId& request_id, std::vector<Edit> edits);

  // Records a batch. A request id already recorded is answered with its
  // batch, unchecked and without writing. Removing a cut that is not active
  // fails (CutNotActive when the history knows it, UnknownCut otherwise),
  // as does a batch of 4294967295 edits or more (InvalidRange); nothing is
  // recorded then.
  Result<Recorded<BatchRecord>> record_batch(const RequestId& request_id, std::vector<NewEdit> edits);

  // Single cut commands, each recorded as a one-row batch and safe to
  // repeat under the same request id, which is then answered with what it
  // recorded and writes nothing. A request id that recorded anything else
  // fails with RequestIdReused. On every error the history is unchanged.
  //
  // Whether a cut command must be recorded: none when the cut id is new;
  // the cut row to answer with when the request repeats it, or when the cut
  // is already active (its first row, as cut, not as nudged); CutNotActive
  // for a cut that was cut and is now restored or undone.
  Result<std::optional<EditedCut>> check_cut(const RequestId& request_id, const CutId& cut_id) const;
  // Records `cut` unless check_cut answers; the value is the cut row.
  Result<Recorded<EditedCut>> record_cut(const RequestId& request_id, const CutId& cut_id, Cut cut, CutHint hint);
  // Whether a nudge must be recorded: none for an active cut, the nudge row
  // to answer with when the request repeats it; CutNotActive for a cut the
  // history knows but is not active, UnknownCut for one it never saw.
  Result<std::optional<EditedCut>> check_nudge(const RequestId& request_id, const CutId& cut_id) const;
  // Records new edges for an active cut; the value is the nudge row.
  Result<Recorded<EditedCut>> record_nudge(const RequestId& request_id, const CutId& cut_id, Cut cut);
  // Whether a remove must be recorded: none for an active cut, the remove row
  // to answer with when the request repeats it; CutNotActive for a cut the
  // history knows but is not active, UnknownCut for one it never saw.
  Result<std::optional<EditId>> check_remove(const RequestId& request_id, const CutId& cut_id) const;
  // Records the restore of an active cut; the value is the remove row.
  Result<Recorded<EditId>> record_remove(const RequestId& request_id, const CutId& cut_id);

  // The rows recorded under `request_id`, live or superseded.
  std::optional<std::span<const EditRow>> batch(const RequestId& request_id) const;

  // Where recording starts from. Only recordings (append and the record
  // operations) may come between taking a mark and rolling back to it.
  struct Mark {
    std::size_t rows = 0;
    EditId cursor;
  };
  Mark mark() const { return Mark{rows_.size(), cursor_}; }
  // Takes back every recording made since `mark`: the rows, the supersession
  // of the rows they superseded, the cursor, the active cuts and every index
  // are as they were. Costs what the recordings touched.
  void rollback(const Mark& mark);

  // Move the cursor by one batch; the history is unchanged on failure.
  Result<CursorMove> undo();
  Result<CursorMove> redo();

  // The batch that undo would revert (the batch of the row at the cursor)
  // and the one redo would apply (the batch of the first live row after the
  // cursor); empty when there is none.
  std::span<const EditRow> undo_rows() const;
  std::span<const EditRow> redo_rows() const;

  // The undo state for the snapshot.
  Cursor cursor() const;
  // The seq of the last applied row; 0 when nothing is applied.
  EditId cursor_seq() const { return cursor_; }

  std::span<const EditRow> rows() const { return rows_; }
  // Changes whenever an applied row other than a cut, nudge or remove comes
  // or goes (overlay edits, speakers, chapters, dismissed sounds): two
  // histories of one generation apply the same such rows, so what is read
  // from them alone can be kept while it stays.
  std::uint64_t non_cut_generation() const { return non_cut_generation_; }
  const ActiveCuts& active() const { return active_; }

  // One snapshot per active cut, by start and then edit id (the source is
  // left to the session).
  std::vector<CutSnapshot> cut_snapshots() const { return order_.snapshots(); }
  // The active cuts in the order of cut_snapshots.
  std::vector<Cut> active_cuts() const { return order_.cuts(); }
  // The same without `cut_id`.
  std::vector<Cut> other_active_cuts(const CutId& cut_id) const { return order_.cuts(&cut_id); }
  // The active cuts that a range [start, end) placed among them reaches, in
  // the order of active_cuts: checking the range against them is checking it
  // against all active cuts (ActiveCutOrder::near), found by binary search.
  std::vector<Cut> cuts_near(Frames start, Frames end) const { return order_.near(start, end); }
  // The same without `cut_id`.
  std::vector<Cut> other_cuts_near(const CutId& cut_id, Frames start, Frames end) const {
    return order_.near(start, end, &cut_id);
  }

  // The cut snapshots, the undo state and the playlist of the active cuts
  // over a session of `session_len` frames (edit_projection.h).
  EditProjection project(Frames session_len) const;

  // Chapters (chapter_list.h): the chapter rows applied up to the cursor,
  // replayed in row order; the live chapters by ascending id; and the live
  // chapter `chapter`, UnknownChapter when no chapter of that id was added
  // up to the cursor, ChapterRemoved when it was added and then removed.
  ChapterReplay chapter_replay() const;
  std::vector<ChapterRecord> chapters() const;
  Result<ChapterRecord> live_chapter(EditId chapter) const;

 private:
  using Range = std::pair<std::size_t, std::size_t>;

  void index(EditRow row);
  // Applies `row` to the active cuts and their order.
  void apply(const EditRow& row);
  // Makes the active cut `id` its replay from its own rows up to `cursor`.
  void replay_cut(const CutId& id, EditId cursor);
  // Position of the first row whose seq is not below `seq`.
  std::size_t lower_position(EditId seq) const;
  // Position of the first live row after the cursor, or rows_.size().
  std::size_t next_live_position() const;
  std::optional<Range> batch_range_at(std::size_t position) const;
  std::span<const EditRow> range_rows(Range range) const;
  // The single row of `kind` for `cut_id` that `request_id` recorded, none
  // when the id is new; RequestIdReused when it recorded anything else.
  Result<const EditRow*> repeated_row(const RequestId& request_id, const CutId& cut_id, EditKind kind) const;
  // CutNotActive when the history knows `cut_id`, UnknownCut otherwise.
  EngineError inactive(const CutId& cut_id) const;
  // A new non_cut_generation when `rows`, applied or taken back, hold one
  // that is not a cut edit.
  void touched(std::span<const EditRow> rows);

  std::vector<EditRow> rows_;
  std::unordered_map<RequestId, Range> batches_;
  std::unordered_map<CutId, std::vector<std::size_t>> cut_rows_;
  EditId cursor_;
  ActiveCuts active_;
  ActiveCutOrder order_;
  std::uint64_t non_cut_generation_ = 0;
};

// A recording in place that is taken back unless kept: made before the
// history records, kept once what was recorded is durable. Leaving its scope
// any other way (an error return, an exception) restores the history.
class PendingRecording {
 public:
  explicit PendingRecording(History& history) : history_(history), mark_(history.mark()) {}
  ~PendingRecording() {
    if (!kept_) history_.rollback(mark_);
  }
  PendingRecording(const PendingRecording&) = delete;
  PendingRecording& operator=(const PendingRecording&) = delete;

  void keep() { kept_ = true; }

 private:
  History& history_;
  History::Mark mark_;
  bool kept_ = false;
};

}  // namespace dravenil::core
