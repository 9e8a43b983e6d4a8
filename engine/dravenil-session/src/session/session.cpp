#include "dravenil-session/session/session.h"

#include "dravenil-core/try.h"
#include "session/core.h"

namespace dravenil::session {

std::shared_ptr<Session> Session::make(std::shared_ptr<Core> core) {
  return std::shared_ptr<Session>(new Session(std::move(core)));
}

Session::~Session() { (void)close(); }

bool Session::is_open() const { return !core_->closing.load(); }

core::Result<core::SessionSnapshot> Session::snapshot() const {
  DRAVENIL_TRY(core_->require_open());
  return core_->snapshot_now();
}

void Session::wait_for_jobs() { core_->jobs().wait_idle(); }

core::Result<void> Session::spawn_job(std::string name, std::shared_ptr<audio::BuildControl> control, JobBody body) {
  // Held across admission and start, so a close cannot slip in between the
  // check and the thread joining the list it joins.
  auto held = core_->command();
  if (core_->closing.load() || !core_->state(held)) return std::unexpected(core::EngineError::UnknownSession{});
  core_->jobs().register_control(control);
  jobs::JobScope scope{std::move(control), core_, std::nullopt};
  return core_->jobs().spawn(std::move(name),
                             [body = std::move(body), scope = std::move(scope)]() mutable { body(std::move(scope)); });
}

bool Session::going_away() const {
  return core_->closing.load(std::memory_order_acquire) || core_->studio_retiring.load(std::memory_order_acquire) ||
         core_->listing_stopped.load(std::memory_order_acquire);
}

}  // namespace dravenil::session
