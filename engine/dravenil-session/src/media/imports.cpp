#include "media/imports.h"

#include <algorithm>

namespace dravenil::session::media {

bool Imports::holds_rebuild(const core::TrackId& track) const {
  if (rebuilds.contains(track)) return true;
  return std::any_of(queue.begin(), queue.end(), [&](const Rebuild& rebuild) { return rebuild.track == track; });
}

void Imports::identified(const core::RequestId& request, const core::TrackId& track) {
  if (auto entry = in_flight.find(request); entry != in_flight.end()) entry->second.track = track;
  failures.erase(track);
}

void Imports::finish(const core::RequestId& request) { in_flight.erase(request); }

const InFlight* Imports::in_flight_for(const core::TrackId& track) const {
  for (const auto& [request, entry] : in_flight) {
    if (entry.track == track) return &entry;
  }
  return nullptr;
}

}  // namespace dravenil::session::media
