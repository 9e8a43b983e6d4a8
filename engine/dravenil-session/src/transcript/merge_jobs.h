#pragma once

// Brings a copy of the published snapshot up to date with the transcription
// job table: jobs move on (progress, failure, cancellation) under the table's
// own lock, without a new projection.

#include "dravenil-core/session_snapshot.h"

namespace dravenil::session::transcript::job_table {
class JobTable;
}

namespace dravenil::session::transcript::snapshot {

// Each transcript entry whose track has a job takes that job's id and shown
// state; an entry shown other than Ready loses its alignment state. Called
// with the table locked.
void merge_jobs(core::SessionSnapshot& snapshot, const job_table::JobTable& jobs);

}  // namespace dravenil::session::transcript::snapshot
