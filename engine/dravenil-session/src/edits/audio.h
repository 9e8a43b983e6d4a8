#pragma once

// The audio that cut placement reads: every track's samples over a window of
// source frames, mixed to one channel. Read under the core lock.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/mix_window.h"
#include "dravenil-core/units.h"

namespace dravenil::session {
class Core;
struct Open;
}  // namespace dravenil::session

namespace dravenil::session::edits::audio {

// Frames [start, end) of every track, zero past a track's cache or the session
// length; an empty window at `start` without tracks. TrackNotReady for a track
// without an open cache. A failed read is CacheUnreadable: that track is taken
// offline (playback pauses) and the change is republished before returning.
core::Result<core::MixWindow> read_window(Core& core, Open& open, core::Frames start, core::Frames end);

}  // namespace dravenil::session::edits::audio
