#pragma once

// Keeping the pause set current during a refresh: derived again only when its
// key moved, shown empty while the background rebuild owns it, and written to
// the project once complete so that an unchanged project opens with it.

#include <atomic>
#include <cstdint>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/transcript/pauses/pause_derivation.h"
#include "transcript/refresh_outcome.h"

namespace dravenil::session::db {
class Connection;
}

namespace dravenil::session::transcript {
struct TranscriptStore;
namespace refresh {
struct Inputs;
}
}  // namespace dravenil::session::transcript

namespace dravenil::session::transcript::pause_set {

// The words of every track of the inputs, as the derivation borrows them.
struct PauseTracks {
  std::vector<std::vector<core::FrameSpan>> words;           // one list per track
  std::vector<core::transcript::pauses::PauseTrack> tracks;  // borrowing `words`
};

// One pause track per track of the inputs: its speech level, the extents of
// its current transcript's words (none without one) and whether it reads.
// `words` must stay where it is while `tracks` is used.
void pause_tracks(const TranscriptStore& store, const refresh::Inputs& inputs, PauseTracks& out);

// The speech level of every track of the inputs, in track order.
std::vector<std::optional<float>> levels(const TranscriptStore& store, const refresh::Inputs& inputs);

// Refresh step 3. `reads` counts audio reads (diagnostics).
refresh::RefreshOutcome refresh_pauses(db::Connection& db, TranscriptStore& store, const refresh::Inputs& inputs,
                                       std::atomic<std::uint64_t>* reads);

// The outcome of a derivation error: an unreadable or unready track, or any
// other failure.
refresh::RefreshOutcome outcome_of(const core::EngineError& error);

}  // namespace dravenil::session::transcript::pause_set
