#pragma once

// Carrying out a speaker publication: taking the detection job's activity out
// of its table, and writing the plan in one transaction that commits only
// while the job is still live, then following it in memory.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "speakers/plan.h"

namespace dravenil::session {
struct Open;
}
namespace dravenil::session::transcript::shared {
class Shared;
}

namespace dravenil::session::speakers::publish {

// The job's key, a copy of its activity, its state and track; the job becomes
// Publishing. UnknownJob, the ended errors, or IncompleteActivity when a job
// that reuses no run has not covered every cell.
core::Result<plan::Pending> pending(transcript::shared::Shared& shared, const core::JobId& job);

// Writes `plan` with the "speaker_publish" row of `request`. The commit happens
// with the detection table locked and the job live, and the job ends Published
// under that lock (its prior state held for the snapshot until the caller marks
// it published). A job that ended meanwhile rolls everything back and answers
// its ended error; any other failure answers the commit's error. Memory follows
// only a committed write.
core::Result<plan::PublishResult> write(Open& open, transcript::shared::Shared& shared, const core::JobId& job,
                                        const core::RequestId& request, plan::Plan plan);

}  // namespace dravenil::session::speakers::publish
