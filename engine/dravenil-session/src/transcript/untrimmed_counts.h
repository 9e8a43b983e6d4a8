#pragma once

// The untrimmed words of each track's stored transcript, counted once per
// stored transcript rather than on every snapshot. A stored transcript never
// changes under its id: a new one replaces it whole. The count is still kept
// beside the id, the word list and its length it was taken from, and taken
// again when any of them differs.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "dravenil-core/ids.h"

namespace dravenil::core {
struct StoredTranscript;
struct Word;
}  // namespace dravenil::core

namespace dravenil::session::transcript::snapshot {

class UntrimmedCounts {
 public:
  std::size_t of(const core::TrackId& track, const core::StoredTranscript& stored);

 private:
  struct Counted {
    core::TranscriptId transcript;
    const core::Word* words = nullptr;
    std::size_t size = 0;
    std::size_t count = 0;
  };
  std::unordered_map<core::TrackId, Counted> counted_;
};

}  // namespace dravenil::session::transcript::snapshot
