#include "jobs/guarded_whisper_port.h"

#include "dravenil-core/try.h"
#include "session/core.h"

namespace dravenil::session::jobs {

core::Result<void> GuardedWhisperPort::stage(const std::string& model,
                                             const std::vector<core::transcript::words::EngineWord>& words,
                                             const std::vector<bool>& echoes) {
  const core::JobId job = DRAVENIL_TRY(scope_.transcription());
  if (job != input_->job()) return std::unexpected(core::EngineError::UnknownJob{});
  staged_ = DRAVENIL_TRY(scope_.core->stage_guarded(*input_, core::Engine::whisper, model, words, echoes));
  return {};
}

}  // namespace dravenil::session::jobs
