#include "dravenil-session/peaks/published_peaks.h"

#include "dravenil-session/session/tracks.h"

namespace dravenil::session::peaks {

void PublishedPeaks::publish(const Tracks& tracks, std::optional<float> master) {
  const auto previous = table();
  auto next = std::make_shared<PeaksTable>();
  next->entries.reserve(tracks.size());
  for (const auto& track : tracks) next->entries.push_back(PeaksEntry{track.id(), track.cache});
  next->master = master;
  next->generation = previous->generation + 1;
  std::lock_guard lock(mutex_);
  table_ = std::move(next);
}

std::optional<float> PublishedPeaks::master() const { return table()->master; }

void PublishedPeaks::clear() {
  auto empty = std::make_shared<const PeaksTable>();
  std::lock_guard lock(mutex_);
  table_ = std::move(empty);
}

std::shared_ptr<const PeaksTable> PublishedPeaks::table() const {
  std::lock_guard lock(mutex_);
  return table_;
}

}  // namespace dravenil::session::peaks
