#pragma once

// The last transcript projection (before cut membership) and what it was
// projected from. Cut commands leave every input of the projection alone, so
// the refresh after them reuses it instead of projecting every word again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/view/transcript_projection.h"
#include "dravenil-core/units.h"
#include "transcript/epoch/effective_overlays.h"

namespace dravenil::session::transcript {

struct ProjectionKey {
  // Per track, in track order: its id, participant and stored transcript.
  struct Track {
    core::TrackId id;
    std::optional<core::ParticipantId> participant;
    std::optional<core::TranscriptId> transcript;
    // The track's current speaker run and how its slots are bound: a stored
    // run's activity never changes, so its id stands for it.
    std::optional<core::SpeakerRunId> speaker_run;
    std::array<core::transcript::view::SlotBinding, core::SpeakerSlot::count> slots{};
    friend bool operator==(const Track&, const Track&) = default;
  };
  std::vector<Track> tracks;
  // Participants attribution never gives a word to.
  std::vector<core::ParticipantId> retired;
  // The store's transcript revision: grows with every stored transcript.
  core::Revision revision;
  // The overlay edits and dismissed sounds in effect; never empty.
  std::shared_ptr<const effective::ViewRows> rows;
  std::uint32_t rate = 0;
  bool discourse_fillers = false;

  // Equal but maybe for the overlays: the same words, pauses and settings.
  bool same_words(const ProjectionKey& other) const {
    return tracks == other.tracks && retired == other.retired && revision == other.revision && rate == other.rate &&
           discourse_fillers == other.discourse_fillers &&
           (rows == other.rows || rows->dismissed_sounds == other.rows->dismissed_sounds);
  }
  bool same_overlays(const ProjectionKey& other) const {
    return rows == other.rows || rows->overlays == other.rows->overlays;
  }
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
  // What the projection was made from, for patching in new overlay edits;
  // empty when it cannot be patched.
  std::shared_ptr<core::transcript::view::ProjectionBasis> basis;
  // The places of the tokens patched since the last refresh published them.
  std::vector<std::size_t> patched;
};

}  // namespace dravenil::session::transcript
