#pragma once

// The last transcript projection (before cut membership) and what it was
// projected from. Cut commands leave every input of the projection alone, so
// the refresh after them reuses it instead of projecting every word again.

#include <cstdint>
#include <optional>
#include <vector>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/view/transcript_projection.h"
#include "dravenil-core/units.h"

namespace dravenil::session::transcript {

struct ProjectionKey {
  // Per track, in track order: its id, participant and stored transcript.
  struct Track {
    core::TrackId id;
    std::optional<core::ParticipantId> participant;
    std::optional<core::TranscriptId> transcript;
    friend bool operator==(const Track&, const Track&) = default;
  };
  std::vector<Track> tracks;
  // The store's transcript revision: grows with every stored transcript.
  core::Revision revision;
  std::vector<core::ViewOverlay> overlays;
  std::vector<core::FrameSpan> dismissed_sounds;
  std::uint32_t rate = 0;
  bool discourse_fillers = false;

  friend bool operator==(const ProjectionKey&, const ProjectionKey&) = default;
};

struct ProjectionMemo {
  ProjectionKey key;
  // Unique to this projection in the process: what is derived from its
  // tokens names it.
  std::uint64_t generation = 0;
  // The pauses and sounds it was projected with, compared where the pause
  // set holds them rather than copied into every key.
  std::vector<core::FrameSpan> pauses;
  std::vector<core::FrameSpan> sounds;
  // With the cut membership of the last refresh applied, once
  // `cuts_applied`; a new projection has none.
  core::transcript::view::Projection projection;
  bool cuts_applied = false;
  // The index revision that holds these tokens, once published.
  std::optional<core::Revision> published;
};

}  // namespace dravenil::session::transcript
