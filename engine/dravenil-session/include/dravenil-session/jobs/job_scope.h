#pragma once

// What a job's work acts on: the session's core, the job's cancel flag and
// progress, and (for jobs that report into the session's job table) its id.
// The thread holds the core through the scope, so the core outlives a close
// until the last job lets go; the core is let go before the control.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/words/engine_words.h"

namespace dravenil::session {
class Core;
}
namespace dravenil::session::transcript::guard_input {
class GuardInput;
}

namespace dravenil::session::jobs {

struct JobScope {
  // Declared before `core` so that it is released after it.
  std::shared_ptr<audio::BuildControl> control;
  std::shared_ptr<Core> core;
  // Absent for every export job.
  std::optional<core::JobId> job;

  bool is_cancelled() const { return control->is_cancelled(); }

  // A transcription job's calls into the session's job table, each with the
  // scope's job: UnknownJob on a scope without one (an export job's), and
  // UnknownSession once the session closes.
  core::Result<void> mark_running() const;
  core::Result<void> progress(float fraction) const;
  core::Result<void> fail(const core::TranscriptionFailure& failure) const;
  // The job's track audio, `count` samples from frame `start`.
  core::Result<std::vector<float>> read(std::uint64_t start, std::uint64_t count) const;
  // `count` samples of a guarded input from `start`; UnknownJob for an input
  // made for another job.
  core::Result<std::vector<float>> read_guarded(const transcript::guard_input::GuardInput& input, std::uint64_t start,
                                                std::uint64_t count) const;
  core::Result<core::JobId> transcription() const;
  // Stores an ordinary job's words as its track's transcript; a word whose
  // keep flag is false is left out.
  core::Result<void> store_retaining(std::optional<std::string> model,
                                     std::span<const core::transcript::words::EngineWord> words,
                                     const std::vector<bool>& keep) const;
};

}  // namespace dravenil::session::jobs
