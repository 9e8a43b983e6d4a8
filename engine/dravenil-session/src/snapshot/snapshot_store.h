#pragma once

// The latest published snapshot of an open project, behind a lock of its own so
// that readers never wait for a command in progress: the lock is held only to
// swap or clone the shared handle, never while a snapshot is copied.

#include <memory>
#include <mutex>
#include <vector>

#include "dravenil-core/recording_summary.h"
#include "dravenil-core/session_snapshot.h"

namespace dravenil::session::snapshot {

class SnapshotStore {
 public:
  explicit SnapshotStore(core::SessionSnapshot first)
      : current_(std::make_shared<const core::SessionSnapshot>(std::move(first))) {}

  void store(core::SessionSnapshot snapshot);
  core::SessionSnapshot load() const;
  // Replaces only the recordings of the stored snapshot; two such updates never
  // lose each other's change.
  void set_recordings(std::vector<core::RecordingSummary> recordings);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const core::SessionSnapshot> current_;
};

}  // namespace dravenil::session::snapshot
