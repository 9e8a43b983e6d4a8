#pragma once

// One guarded recognition's words, trimmed and waiting for its transcription
// group's commit. Nothing of it is written until the group commits it;
// aborting it, or letting it go, cancels its job and drops the words.

#include <utility>

#include "transcript/staged_job.h"
#include "transcript/trimmed.h"

namespace dravenil::session::transcript::store {

struct StagedTranscript {
  Trimmed trimmed;
  StagedJob job;

  // Cancels the job and drops the words.
  void abort() && { const StagedTranscript released = std::move(*this); }
};

}  // namespace dravenil::session::transcript::store
