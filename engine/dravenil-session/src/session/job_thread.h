#pragma once

// The checks every transcription job thread passes before it starts: the
// session is open, the job live and known; its cancellation control joins
// the job registry, so closing the session cancels the job.

#include <memory>
#include <mutex>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::audio {
class BuildControl;
}

namespace dravenil::session {

class Core;

// With the command lock `held`: the job's control, registered. UnknownSession
// for a closed or closing session, the job table's error for a job that is
// not live, UnknownJob for one it does not know.
core::Result<std::shared_ptr<audio::BuildControl>> register_job_thread(Core& core,
                                                                       const std::unique_lock<std::mutex>& held,
                                                                       const core::JobId& job);

}  // namespace dravenil::session
