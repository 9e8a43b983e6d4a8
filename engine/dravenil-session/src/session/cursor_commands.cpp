// Undo and redo as methods of the open project's handle.

#include "dravenil-session/edits/cursor.h"
#include "dravenil-session/session/session.h"

namespace dravenil::session {

core::Result<edits::CursorOutcome> Session::undo() { return edits::undo(*core_); }

core::Result<edits::CursorOutcome> Session::redo() { return edits::redo(*core_); }

}  // namespace dravenil::session
