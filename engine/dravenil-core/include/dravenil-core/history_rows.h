#pragma once

// Row rules over the edit history that its projections share: which rows
// survive at the cursor, which of them are transcript overlays, the sounds
// dismissed, and the speaker-state writes that undoing or redoing a batch
// needs.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace dravenil::core {

class History;
struct EditRow;

// Live and applied: not superseded, and seq at most the cursor.
bool surviving(const EditRow& row, EditId cursor);

// The surviving rows of every kind but the cut and chapter kinds, in row
// order.
std::vector<const EditRow*> surviving_overlays(const History& history);

// The (start, end) of every surviving dismiss_sound row, in row order,
// duplicates kept.
std::vector<FrameSpan> dismissed_sounds(const History& history);

// One change of speaker state that undoing or redoing a batch writes.
struct SpeakerStateChange {
  // The track's participant changes from `from` to `to`.
  struct TrackAssignment {
    std::optional<ParticipantId> from;
    std::optional<ParticipantId> to;
    TrackId track;
    friend bool operator==(const TrackAssignment&, const TrackAssignment&) = default;
  };
  // The participant's retired flag becomes `retired`.
  struct RetiredFlag {
    bool retired = false;
    ParticipantId participant;
    friend bool operator==(const RetiredFlag&, const RetiredFlag&) = default;
  };

  std::variant<TrackAssignment, RetiredFlag> value;

  friend bool operator==(const SpeakerStateChange&, const SpeakerStateChange&) = default;
};

// Undo walks the batch backwards: a reassign_track is reversed, a retire
// clears the retired flag.
std::vector<SpeakerStateChange> undo_changes(std::span<const EditRow> batch);
// Redo walks it forwards: a reassign_track as recorded, a retire sets the
// flag.
std::vector<SpeakerStateChange> redo_changes(std::span<const EditRow> batch);

}  // namespace dravenil::core
