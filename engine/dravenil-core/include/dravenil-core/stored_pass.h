#pragma once

// A forced-alignment pass as the project stores it: what it aligned (track,
// transcript and the media content then), with which profile and processors,
// whether it covered the whole track or a window, how it ended, and its word
// rows. Passes are numbered in the order they were made and never renumbered.

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/alignment/alignment_pass.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravenil::core {

struct StoredPass {
  std::string profile;
  std::vector<transcript::alignment::AlignmentRow> words;  // in insertion order
  ContentHash content_hash;
  TrackId track_id;
  TranscriptId transcript_id;
  // The pass's number; also its row id.
  std::uint64_t created_seq = 0;
  transcript::alignment::PassKind kind = transcript::alignment::PassKind::whole;
  // Absent when the pass stored its words.
  std::optional<AlignmentFailure> outcome;
  std::optional<ComputeUnits> compute_units;
  // The same failure was already stored for the same source when the job began.
  bool retried = false;

  friend bool operator==(const StoredPass&, const StoredPass&) = default;
};

}  // namespace dravenil::core
