#include "session/attach_refresh.h"

#include <algorithm>

#include "media/imports.h"

namespace dravenil::session {

std::vector<Track> attach_refresh(std::vector<Track> previous, std::vector<Track> loaded,
                                  const media::Imports& imports) {
  std::vector<Track> refreshed;
  refreshed.reserve(loaded.size());
  for (Track& track : loaded) {
    if (imports.holds_rebuild(track.id())) {
      const auto kept = std::ranges::find_if(previous, [&](const Track& t) { return t.id() == track.id(); });
      if (kept != previous.end()) {
        refreshed.push_back(std::move(*kept));
        previous.erase(kept);
        continue;
      }
    }
    refreshed.push_back(std::move(track));
  }
  return refreshed;
}

}  // namespace dravenil::session
