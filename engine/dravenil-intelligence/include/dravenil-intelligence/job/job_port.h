#pragma once

// What a whisper job needs of the session it works for, and nothing more: the
// session implements it over the job's scope, so this library never learns
// what a session is. Every call may fail once the session closes or the job
// ends elsewhere; the job treats those answers as a reason to stop, not as a
// failure of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/words/engine_words.h"

namespace dravenil::intelligence::job {

class JobPort {
 public:
  virtual ~JobPort() = default;

  // The job's cancellation flag (set by the user's cancel or by close).
  virtual bool is_cancelled() const = 0;
  // The job has its turn of the model slot and starts working.
  virtual core::Result<void> mark_running() = 0;
  // A fraction of the recognition done, 0 to 1.
  virtual core::Result<void> progress(float fraction) = 0;
  // Records why the job ended without words.
  virtual core::Result<void> fail(const core::TranscriptionFailure& failure) = 0;
  // Exactly `count` samples of the job's track from frame `start`, mono, at
  // the session rate.
  virtual core::Result<std::vector<float>> read(std::uint64_t start, std::uint64_t count) = 0;
  // Stores the words as the track's transcript; a word whose keep flag is
  // false is left out (a word past the flags is kept).
  virtual core::Result<void> store_retaining(const std::string& model,
                                             const std::vector<core::transcript::words::EngineWord>& words,
                                             const std::vector<bool>& keep) = 0;
};

}  // namespace dravenil::intelligence::job
