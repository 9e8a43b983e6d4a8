#include "dravenil-session/edits/cursor.h"

#include <utility>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/history_rows.h"
#include "dravenil-core/try.h"
#include "edits/cursor_commit.h"
#include "session/core.h"
#include "session/open.h"
#include "speakers/state.h"

namespace dravenil::session::edits {

namespace {

enum class Step { undo, redo };

// A cursor move made in place, taken back unless kept. Undo's batch is exactly
// the batch the next redo applies, and the reverse, so the opposite move puts
// the cursor and the active cuts back as they were: the move costs what the
// batch touched, not a copy of the whole history.
class PendingMove {
 public:
  PendingMove(core::History& history, Step step) : history_(history), step_(step) {}
  ~PendingMove() {
    if (!kept_) (void)(step_ == Step::undo ? history_.redo() : history_.undo());
  }
  PendingMove(const PendingMove&) = delete;
  PendingMove& operator=(const PendingMove&) = delete;

  void keep() { kept_ = true; }

 private:
  core::History& history_;
  Step step_;
  bool kept_ = false;
};

core::Result<CursorOutcome> move_cursor(Core& core, Step step) {
  LockedCore locked = DRAVENIL_TRY(core.enter());
  Open& open = locked.open();
  const bool back = step == Step::undo;

  // The speaker state the batch's rows change, read before the cursor moves.
  const auto rows = back ? open.history.undo_rows() : open.history.redo_rows();
  const std::vector<core::SpeakerStateChange> changes = back ? core::undo_changes(rows) : core::redo_changes(rows);
  const auto writes = DRAVENIL_TRY(speakers::state::StateWrites::of(open.participants, open.tracks, changes));

  const core::CursorMove moved = DRAVENIL_TRY(back ? open.history.undo() : open.history.redo());
  PendingMove pending(open.history, step);
  DRAVENIL_TRY(commit::commit_cursor(open.db, moved.cursor, writes));
  pending.keep();
  writes.adopt(open.participants, open.tracks);

  // Everything projected from the history changes with the cursor, playback
  // included.
  auto snapshot = core.reflect_with(open, true, false);
  return CursorOutcome{moved.state, std::move(snapshot)};
}

}  // namespace

core::Result<CursorOutcome> undo(Core& core) { return move_cursor(core, Step::undo); }

core::Result<CursorOutcome> redo(Core& core) { return move_cursor(core, Step::redo); }

}  // namespace dravenil::session::edits
