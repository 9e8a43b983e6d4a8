#pragma once

// Where the command that started an import waits for its track. Shared by the
// import job, its in-flight entry and every waiter; the first result wins.

#include <condition_variable>
#include <mutex>
#include <optional>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::media {

class Ticket {
 public:
  // Stores the result unless one is stored already, and wakes every waiter.
  void settle(core::Result<core::TrackId> result);

  // Blocks until a result is stored; gives a copy of it. No time limit: every
  // ticket is settled by its job, or by the job's release.
  core::Result<core::TrackId> wait() const;

  // The stored result, if any, without waiting.
  std::optional<core::Result<core::TrackId>> peek() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable settled_;
  std::optional<core::Result<core::TrackId>> result_;
};

}  // namespace dravenil::session::media
