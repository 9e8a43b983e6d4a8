#pragma once

// Rebuilding everything the user interface sees of the transcript from the
// open project (the words, their overlays, pauses and sounds, speakers and
// which words the cuts remove) and publishing it as the next epoch. Runs on
// the caller's thread under the core lock, after every committed change.

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/edit_projection.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"
#include "dravenil-core/transcript/view/transcript_projection.h"
#include "transcript/refresh_outcome.h"

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::transcript {
namespace shared {
class Shared;
}
namespace epoch {
class EpochSlot;
}
}  // namespace dravenil::session::transcript

namespace dravenil::session::transcript::refresh {

struct Inputs;

// Where a refresh reports to besides the open state.
struct Sinks {
  // The transcription jobs of tracks that lost their audio end here.
  shared::Shared& shared;
  // The published epoch view.
  epoch::EpochSlot& epoch;
  // Audio reads, counted for diagnostics; may be null.
  std::atomic<std::uint64_t>* reads = nullptr;
};

// Refreshes and publishes in this order: jobs of tracks without audio fail,
// inputs, pauses, overlays, speakers, the view, its cut membership, publish.
// `edits` is the history projection the caller just made; `replaced` is set
// when a transcript was just published (the view is replaced whole).
RefreshOutcome refresh(Sinks sinks, Open& open, const core::EditProjection& edits, bool replaced);

// Each track's current speaker detection with its slots bound as the history
// leaves them, one per track of the inputs, in track order.
std::vector<std::optional<core::transcript::view::SpeakerDetection>> track_speakers(const Open& open,
                                                                                    const Inputs& inputs);

// The track transcripts the view is projected from, one per track of the
// inputs, in track order, with `speakers` (from track_speakers) as their runs.
std::vector<core::transcript::view::TrackTranscript> project_view(
    const Open& open, const Inputs& inputs,
    std::vector<std::optional<core::transcript::view::SpeakerDetection>> speakers);

// The membership to show while the background rebuild owns it: a token is cut
// by the first stored source listing it whose cut is active and overlaps the
// token, or the range the source recorded for it. Reads no audio.
std::map<core::ViewRef, core::CutId> provisional_membership(
    std::span<const core::Token> tokens, std::span<const core::transcript::membership::CutSource> sources,
    std::span<const core::CutSnapshot> cuts);

// Reads into `cache` every level that membership of `tokens` against
// `active` reads, so that membership then decides in one pass.
core::Result<void> read_membership_levels(core::transcript::deletion::FrameCache& cache,
                                          std::span<const core::Token> tokens,
                                          std::span<const core::transcript::membership::ActiveCut> active,
                                          std::span<const core::transcript::membership::CutSource> sources,
                                          std::span<const core::transcript::membership::KeptSource> kept,
                                          core::transcript::deletion::SampleReader& reader);

// The active cuts as membership sees them, in projection order.
std::vector<core::transcript::membership::ActiveCut> active_cuts(std::span<const core::CutSnapshot> cuts);

}  // namespace dravenil::session::transcript::refresh
