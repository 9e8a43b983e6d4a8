#pragma once

// The restore command: brings back the words of a cut by removing every active
// cut of its run in one batch, whose batch id is the request id. The result is
// stored under the request id (kind "restore"), so a repeat answers with the
// same batch and edits.

#include <string>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/transcript_ref.h"

namespace dravenil::session {
class Core;
}

namespace dravenil::session::transcript::restore {

struct RestoreOutcome {
  // The request id of the restoring batch.
  core::RequestId batch_id;
  std::vector<core::EditId> edit_ids;
  // The texts and references of the run's first cut source (empty without one).
  std::vector<std::string> texts;
  std::vector<core::ViewRef> refs;
  core::SessionSnapshot snapshot;
};

// Errors in the order checked: UnknownSession; request-lookup failures,
// RequestIdReused; CutNotActive, UnknownCut; batch errors of the history;
// InsufficientDiskSpace or IoError from the commit (nothing changes then).
core::Result<RestoreOutcome> restore_cut(Core& core, const core::RequestId& request, const core::CutId& cut);

}  // namespace dravenil::session::transcript::restore
