#pragma once

// What a job's work acts on: the session's core, the job's cancel flag and
// progress, and (for jobs that report into the session's job table) its id.
// The thread holds the core through the scope, so the core outlives a close
// until the last job lets go; the core is let go before the control.

#include <memory>
#include <optional>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/ids.h"

namespace dravenil::session {
class Core;
}

namespace dravenil::session::jobs {

struct JobScope {
  // Declared before `core` so that it is released after it.
  std::shared_ptr<audio::BuildControl> control;
  std::shared_ptr<Core> core;
  // Absent for every export job.
  std::optional<core::JobId> job;

  bool is_cancelled() const { return control->is_cancelled(); }
};

}  // namespace dravenil::session::jobs
