#pragma once

// Cache rebuilds: the queue of tracks whose cache is missing, stale or
// unreadable, and the one worker thread per session ("dravenil-rebuild") that
// rebuilds them one after another, in queue order. The worker takes the core
// lock only to pick up, prepare and settle a rebuild; checking and building run
// without it.

#include <span>
#include <string>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "media/imports.h"

namespace dravenil::session {
class Core;
struct Open;
class Tracks;
}  // namespace dravenil::session

namespace dravenil::session::media::rebuild {

// Takes the core lock and schedules; a closed session or an empty list
// schedules nothing and succeeds.
core::Result<void> schedule_rebuilds(Core& core, std::vector<Rebuild> rebuilds,
                                     std::span<const core::TrackId> priority);

// Under the core lock: queues the rebuilds whose track holds none yet (those of
// a priority track at the front, in their order; the rest at the back) and
// starts the worker when none runs. Cancelled when the session's jobs are
// shutting down, IoError when the thread cannot start; either drops the queue.
core::Result<void> schedule_rebuilds_in(Core& core, Open& open, std::vector<Rebuild> rebuilds,
                                        std::span<const core::TrackId> priority);

// One step of the worker: true to take the next, false to end.
bool rebuild(Core& core);

// After a failed rebuild: a track never decoded (an import's first build) is
// abandoned; any other goes offline with "the audio cache could not be
// rebuilt: {}". Either way its rebuild state becomes failed.
void fail(Core& core, Open& open, const core::TrackId& track, const core::EngineError& failure);

// Drops the queue: the worker ends, and its tracks go back to not rebuilding.
void stop(Core& core, Open& open);

// The track goes offline with `text`, without its cache; a failed rebuild
// state goes back to not rebuilding. An absent track is left alone.
void set_offline(Tracks& tracks, const core::TrackId& track, std::string text);

// After the worker died of an escaping fault: its running tracks go offline
// as stopped rebuilds, failed, and the queue is dropped.
void worker_panicked(Core& core);

}  // namespace dravenil::session::media::rebuild
