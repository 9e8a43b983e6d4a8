#include <utility>

#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/core.h"
#include "transcript/guard_input.h"

namespace dravenil::session {

core::Result<std::optional<std::shared_ptr<const transcript::guard_input::FrozenGuard>>> Session::freeze_guard() {
  DRAVENIL_TRY(core_->require_open());
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  if (locked->tracks.size() < 2) return std::nullopt;
  return DRAVENIL_TRY(transcript::guard_input::FrozenGuard::capture(core_, locked.open()));
}

core::Result<std::vector<float>> Session::read_guarded_apple(const transcript::guard_input::GuardInput& input,
                                                             const core::JobId& job, const core::TrackId& track,
                                                             std::uint64_t start, std::uint64_t count) {
  DRAVENIL_TRY(core_->require_open());
  const auto& sources = input.guard()->sources();
  const bool same_track = input.source() < sources.size() && sources[input.source()].track == track;
  if (input.job() != job || !same_track || input.engine() != core::Engine::apple) {
    return std::unexpected(core::EngineError::UnknownJob{});
  }
  return input.read(*core_, start, count);
}

}  // namespace dravenil::session
