// The restore command as a method of the open project's handle.

#include "dravenil-session/transcript/restore_command.h"
#include "dravenil-session/session/session.h"

namespace dravenil::session {

core::Result<transcript::restore::RestoreOutcome> Session::restore(const core::RequestId& request_id,
                                                                   const core::CutId& cut_id) {
  return transcript::restore::restore_cut(*core_, request_id, cut_id);
}

}  // namespace dravenil::session
