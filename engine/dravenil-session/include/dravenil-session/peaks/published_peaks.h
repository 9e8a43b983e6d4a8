#pragma once

// The table of tracks from which waveform requests are answered, republished
// with every snapshot so that an answer always comes from the same picture of
// the tracks as the last snapshot. Its generation changes at every publish.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "dravenil-core/ids.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session {
class Tracks;
}

namespace dravenil::session::peaks {

struct PeaksEntry {
  core::TrackId track;
  // The track's sample cache; absent while it has none.
  std::shared_ptr<const audio::TrackCache> cache;
};

struct PeaksTable {
  std::vector<PeaksEntry> entries;
  // The linear gain heard waveforms are drawn with.
  std::optional<float> master;
  // 0 in an empty table, one more at every publish.
  std::uint64_t generation = 0;
};

class PublishedPeaks {
 public:
  PublishedPeaks() : table_(std::make_shared<const PeaksTable>()) {}

  void publish(const Tracks& tracks, std::optional<float> master);
  std::optional<float> master() const;
  // Installs an empty table (generation 0).
  void clear();
  std::shared_ptr<const PeaksTable> table() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const PeaksTable> table_;
};

}  // namespace dravenil::session::peaks
