#pragma once

// What a guarded whisper job needs beyond its JobPort: the guarded input it
// reads instead of the whole track, and the session's staging of its words.
// The session implements it over the job's scope and input and keeps the
// staged result itself, so this library never learns what a staged
// transcript is.

#include <cstdint>
#include <string>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/transcript/words/engine_words.h"

namespace dravenil::intelligence::job {

class GuardPort {
 public:
  virtual ~GuardPort() = default;

  // The frames the recogniser reads: the kept pieces of the track laid end
  // to end.
  virtual std::uint64_t guarded_frames() const = 0;
  // Exactly `count` samples of the guarded input from position `start`.
  virtual core::Result<std::vector<float>> read_guarded(std::uint64_t start, std::uint64_t count) = 0;
  // The recogniser is about to start on the input.
  virtual core::Result<void> recognition_started() = 0;
  // Stages the words (times in seconds along the guarded input); a word
  // flagged as an echo is left out.
  virtual core::Result<void> stage(const std::string& model,
                                   const std::vector<core::transcript::words::EngineWord>& words,
                                   const std::vector<bool>& echoes) = 0;
};

}  // namespace dravenil::intelligence::job
