#pragma once

// Undo and redo: the edit history's cursor moves back or forward over one whole
// batch (everything one command recorded under its request id). No edit row is
// added or deleted; the new cursor is stored, the participant rows and track
// assignments that the batch's speaker edits change are rewritten in the same
// transaction, and everything projected from the history (cuts, overlay,
// chapters, participants, timeline, transport) is republished. Neither carries
// a request id: a repeated call moves the cursor once more.
//
// Errors: UnknownSession; NothingToUndo or NothingToRedo; ParticipantInUse when
// the move would leave a retired participant on a track; database failures of
// the commit. On every failure history, participants, tracks and the stored
// cursor keep their values.

#include "dravenil-core/cursor.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/session_snapshot.h"

namespace dravenil::session {
class Core;
}

namespace dravenil::session::edits {

struct CursorOutcome {
  // The undo state where the move left the history.
  core::Cursor cursor;
  core::SessionSnapshot snapshot;
};

core::Result<CursorOutcome> undo(Core& core);
core::Result<CursorOutcome> redo(Core& core);

}  // namespace dravenil::session::edits
