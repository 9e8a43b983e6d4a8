#include "session/job_thread.h"

#include "dravenil-audio/build_control.h"
#include "dravenil-core/try.h"
#include "session/core.h"

namespace dravenil::session {

core::Result<std::shared_ptr<audio::BuildControl>> register_job_thread(Core& core,
                                                                       const std::unique_lock<std::mutex>& held,
                                                                       const core::JobId& job) {
  if (core.closing.load() || !core.state(held)) return std::unexpected(core::EngineError::UnknownSession{});
  std::shared_ptr<audio::BuildControl> control;
  {
    auto table = core.shared().jobs();
    DRAVENIL_TRY(table->live(job, false));
    const auto* entry = table->get(job);
    if (!entry) return std::unexpected(core::EngineError::UnknownJob{});
    control = entry->control;
  }
  core.jobs().register_control(control);
  return control;
}

}  // namespace dravenil::session
