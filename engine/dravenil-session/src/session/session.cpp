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

bool Session::going_away() const {
  return core_->closing.load(std::memory_order_acquire) || core_->studio_retiring.load(std::memory_order_acquire) ||
         core_->listing_stopped.load(std::memory_order_acquire);
}

}  // namespace dravenil::session
