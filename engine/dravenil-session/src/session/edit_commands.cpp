// The single-cut commands as methods of the open project's handle.

#include "dravenil-session/edits/commands.h"
#include "dravenil-session/session/session.h"

namespace dravenil::session {

core::Result<edits::EditOutcome> Session::cut(const edits::CutCommand& command) { return edits::cut(*core_, command); }

core::Result<edits::EditOutcome> Session::nudge(const edits::NudgeCommand& command) {
  return edits::nudge(*core_, command);
}

core::Result<edits::RemoveOutcome> Session::remove(const core::RequestId& request_id, const core::CutId& cut_id) {
  return edits::remove(*core_, request_id, cut_id);
}

}  // namespace dravenil::session
