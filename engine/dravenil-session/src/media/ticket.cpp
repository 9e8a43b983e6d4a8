#include "media/ticket.h"

#include <utility>

namespace dravenil::session::media {

void Ticket::settle(core::Result<core::TrackId> result) {
  {
    std::lock_guard lock(mutex_);
    if (result_) return;
    result_ = std::move(result);
  }
  settled_.notify_all();
}

core::Result<core::TrackId> Ticket::wait() const {
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [this] { return result_.has_value(); });
  return *result_;
}

std::optional<core::Result<core::TrackId>> Ticket::peek() const {
  std::lock_guard lock(mutex_);
  return result_;
}

}  // namespace dravenil::session::media
