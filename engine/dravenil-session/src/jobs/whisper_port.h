#pragma once

// The whisper job's view of its session: its JobPort, answered through the
// job's scope.

#include "dravenil-intelligence/job/job_port.h"
#include "dravenil-session/jobs/job_scope.h"

namespace dravenil::session::jobs {

class WhisperPort : public intelligence::job::JobPort {
 public:
  explicit WhisperPort(JobScope scope) : scope_(std::move(scope)) {}

  bool is_cancelled() const override { return scope_.is_cancelled(); }
  core::Result<void> mark_running() override { return scope_.mark_running(); }
  core::Result<void> progress(float fraction) override { return scope_.progress(fraction); }
  core::Result<void> fail(const core::TranscriptionFailure& failure) override { return scope_.fail(failure); }
  core::Result<std::vector<float>> read(std::uint64_t start, std::uint64_t count) override {
    return scope_.read(start, count);
  }
  core::Result<void> store_retaining(const std::string& model,
                                     const std::vector<core::transcript::words::EngineWord>& words,
                                     const std::vector<bool>& keep) override {
    return scope_.store_retaining(model, words, keep);
  }

 protected:
  JobScope scope_;
};

}  // namespace dravenil::session::jobs
