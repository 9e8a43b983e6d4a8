#pragma once

// The body of one import thread: copy and hash the source, claim it, build its
// cache, then settle or abandon it. The cache is decoded from the copy while the
// copy is made (EarlyBuild) and committed after the claim.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/uuid.h"
#include "media/ticket.h"

namespace dravenil::session {
class Core;
}

namespace dravenil::session::media {

struct ImportJob {
  std::filesystem::path source;
  std::shared_ptr<Core> core;
  std::shared_ptr<audio::BuildControl> control;
  std::shared_ptr<Ticket> ticket;
  core::RequestId request;
  std::uint64_t reserved = 0;
  std::uint32_t source_rate = 0;
  // What the probe expects: the source's size, and the rate the cache will be
  // built at (the session's, or the source's while the session has none).
  std::uint64_t source_size = 0;
  std::uint32_t expected_rate = 0;
  std::optional<core::Uuid> operation;

  ImportJob() = default;
  ImportJob(ImportJob&&) = default;
  ImportJob& operator=(ImportJob&&) = default;
  // A job dropped before it settled its ticket (never run, or ended early)
  // answers its waiters with Cancelled.
  ~ImportJob();

  void run();
};

}  // namespace dravenil::session::media
