#pragma once

// Pauses and sounds: the long gaps between the words of all tracks, each
// judged quiet (a pause) or audible (a sound: a laugh, a cough, music) from
// its 10 ms levels. Only the gaps and the words touching them are read.

#include <span>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/silence_window.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript::pauses {

// One track as pause derivation sees it: only where its words lie matters.
// `words` is borrowed: the caller keeps it alive for the call.
struct PauseTrack {
  std::optional<float> level;        // the track's speech level, when known
  std::span<const FrameSpan> words;  // each word's [start, end)
  TrackId track;
  bool ready = false;  // its audio can be read
};

struct PauseCandidate {
  // The words touching the gap: those ending at its start, by (end,
  // start), then those starting at its end, by (start, end).
  std::vector<FrameSpan> bounds;
  Frames start;
  Frames end;

  // Per track: its speech level, and whether it speaks at the gap's edges
  // (then its own loudest level there is its reference).
  std::vector<TrackLevel> levels(std::span<const PauseTrack> tracks) const;

  friend bool operator==(const PauseCandidate&, const PauseCandidate&) = default;
};

struct PauseSet {
  std::vector<FrameSpan> pauses;  // in time order
  std::vector<FrameSpan> sounds;  // in time order
  // Tracks whose audio was not ready; when any, nothing was derived.
  std::vector<TrackId> unready;

  friend bool operator==(const PauseSet&, const PauseSet&) = default;
};

// The gaps of at least `min_gap` frames between the words of all tracks,
// from frame 0 to `end`, in time order. No words give no gaps.
std::vector<PauseCandidate> pause_candidates(std::span<const std::span<const FrameSpan>> words, Frames min_gap,
                                             Frames end);

// Sorts every candidate into pauses and sounds. `reader` reads the samples of
// every track, in track order; its first error ends the derivation.
Result<PauseSet> derive_pauses(std::span<const PauseTrack> tracks, Frames min_gap, const FrameGrid& grid,
                               deletion::SampleReader& reader);

}  // namespace dravenil::core::transcript::pauses
