#include <optional>
#include <utility>

#include "dravenil-audio/transport/transport.h"
#include "dravenil-session/session/session.h"
#include "session/core.h"
#include "session/registry.h"

namespace dravenil::session {

namespace {

// Lets go of what an open project holds, in an order that leaves the package
// consistent: cache readers, then a truncating checkpoint and the database, and
// only then the package lock.
core::Result<CloseReport> finish(Open open) {
  open.tracks = Tracks{};
  auto checkpointed = open.db.checkpoint();
  auto closed = db::Database::close(std::move(open.db));
  open.lock.release();
  if (!checkpointed) return std::unexpected(std::move(checkpointed.error()));
  if (!closed) return std::unexpected(std::move(closed.error()));
  return CloseReport{.wal_kept = *checkpointed, .already_closed = false};
}

}  // namespace

core::Result<CloseReport> Session::close() {
  Core& core = *core_;
  if (core.closing.exchange(true)) return CloseReport{.wal_kept = false, .already_closed = true};

  std::optional<core::EngineError> policy_failure;
  std::optional<audio::Transport> transport;
  {
    auto lock = core.command();
    if (auto& open = core.state(lock)) {
      open->offline = true;
      if (open->transport) {
        transport.emplace(std::move(*open->transport));
        open->transport.reset();
      }
      // Automatic checkpoints go back to normal whether or not a take was running.
      if (auto restored = open->db.recording_checkpoint_policy(false); !restored) {
        policy_failure = std::move(restored.error());
      }
    }
  }

  // Outside the core lock: ending the transport joins its prefetch thread. The
  // render handle stays with the core for fills that still arrive.
  if (transport) {
    transport->pause();
    (void)std::move(*transport).shutdown();
  }

  // Transcript jobs give up their track readers and stop before every other
  // job is cancelled; the tables are locked one at a time, in lock order.
  core.shared().jobs()->stop_all();
  core.shared().detection()->cancel_all();
  core.shared().alignment()->cancel_all();
  core.jobs().cancel_all();
  // The badge takes no further measure once the session is on its way out.
  core.studio().stop_badge();
  core.jobs().join_all();
  core.peaks().clear();
  // No command or job publishes any more: the views replaced so far, and the
  // cache readers they hold, go before the caches are let go of.
  core.shared().epoch_slot().drain_retired();

  std::optional<Open> taken;
  {
    auto lock = core.command();
    if (auto& open = core.state(lock)) {
      taken.emplace(std::move(*open));
      open.reset();
    }
  }
  core::Result<CloseReport> finished = CloseReport{};
  if (taken) finished = finish(std::move(*taken));

  // The lock is already free when a waiting open wakes.
  registry::remove(core.canonical(), core.release());
  core.release()->release();

  if (policy_failure) return std::unexpected(std::move(*policy_failure));
  return finished;
}

}  // namespace dravenil::session
