#pragma once

// What the overlay edits do to the words of the transcript view, kept apart
// from the words themselves: only the recognised words an edit reached are
// listed, so the same edits can be compared with those of another history
// without projecting every word again.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/transcript/view/draft.h"
#include "dravenil-core/transcript/view/orphan.h"

namespace dravenil::core::transcript::view {

struct TrackTranscript;

// A correction and a speaker given to one recognised word.
struct WordEdit {
  std::optional<std::string> correction;
  SpeakerOverride speaker_override;

  void apply_to(Draft& draft) const {
    if (correction) draft.correction = correction;
    if (speaker_override.assigned) draft.speaker_override = speaker_override;
  }

  friend bool operator==(const WordEdit&, const WordEdit&) = default;
};

struct TrackWordEdits {
  std::map<std::size_t, WordEdit> recognised;  // by index among the track's recognised drafts
  std::vector<Draft> inserted;                 // in overlay order, with their own edits applied

  friend bool operator==(const TrackWordEdits&, const TrackWordEdits&) = default;
};

struct WordEdits {
  std::vector<TrackWordEdits> tracks;  // one per input track, in input order
  std::vector<Orphan> orphans;         // in orphan order
};

// The edits of `overlays` (in history order) on the tracks' recognised
// drafts (`recognised`, one list per track of `tracks`, as engine_drafts
// makes them). A track listed twice receives its edits at its first place.
WordEdits word_edits(std::span<const TrackTranscript> tracks, std::span<const std::vector<Draft>> recognised,
                     std::span<const ViewOverlay> overlays);

}  // namespace dravenil::core::transcript::view
