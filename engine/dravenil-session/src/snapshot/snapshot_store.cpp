#include "snapshot/snapshot_store.h"

namespace dravenil::session::snapshot {

void SnapshotStore::store(core::SessionSnapshot snapshot) {
  auto next = std::make_shared<const core::SessionSnapshot>(std::move(snapshot));
  std::lock_guard lock(mutex_);
  current_.swap(next);
}

core::SessionSnapshot SnapshotStore::load() const {
  std::shared_ptr<const core::SessionSnapshot> held;
  {
    std::lock_guard lock(mutex_);
    held = current_;
  }
  return *held;
}

void SnapshotStore::set_recordings(std::vector<core::RecordingSummary> recordings) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<core::SessionSnapshot>(*current_);
  next->recordings = std::move(recordings);
  current_ = std::move(next);
}

}  // namespace dravenil::session::snapshot
