#include "transcript/staged_job.h"

#include <utility>

#include "session/core.h"
#include "transcript/guard_input.h"

namespace dravenil::session::transcript::store {

StagedJob& StagedJob::operator=(StagedJob&& other) noexcept {
  if (this != &other) {
    release();
    guard_ = std::move(other.guard_);
    job_ = other.job_;
  }
  return *this;
}

StagedJob::~StagedJob() { release(); }

void StagedJob::release() noexcept {
  if (!guard_) return;
  if (const auto session = guard_->session()) (void)session->shared().jobs()->cancel(job_);
  guard_.reset();
}

}  // namespace dravenil::session::transcript::store
