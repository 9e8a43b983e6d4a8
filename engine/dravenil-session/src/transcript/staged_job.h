#pragma once

// A job whose recognition result is staged for its transcription group's
// commit. Letting go of it cancels the job, so a result that never reaches its
// group's commit leaves no live job behind; a job that already ended
// (committed, failed or cancelled) is left as it is.

#include <memory>

#include "dravenil-core/ids.h"

namespace dravenil::session::transcript::guard_input {
class FrozenGuard;
}

namespace dravenil::session::transcript::store {

class StagedJob {
 public:
  StagedJob(std::shared_ptr<const guard_input::FrozenGuard> guard, core::JobId job)
      : guard_(std::move(guard)), job_(job) {}
  StagedJob(StagedJob&& other) noexcept = default;
  StagedJob& operator=(StagedJob&& other) noexcept;
  StagedJob(const StagedJob&) = delete;
  StagedJob& operator=(const StagedJob&) = delete;
  ~StagedJob();

  const core::JobId& job() const { return job_; }
  const std::shared_ptr<const guard_input::FrozenGuard>& guard() const { return guard_; }

 private:
  // Cancels the job when the guard's session still exists; errors are ignored.
  void release() noexcept;

  // Empty once moved from: nothing to cancel.
  std::shared_ptr<const guard_input::FrozenGuard> guard_;
  core::JobId job_;
};

}  // namespace dravenil::session::transcript::store
