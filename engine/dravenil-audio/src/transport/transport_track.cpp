#include "dravenil-audio/transport/transport_track.h"

namespace dravenil::audio {

std::uint8_t feed_kind(const TrackFeed& feed) {
  if (const auto* unready = std::get_if<UnreadyFeed>(&feed)) return unready->kind < 3 ? 3 : unready->kind;
  return static_cast<std::uint8_t>(feed.index());
}

bool feed_ready(const TrackFeed& feed) { return feed_kind(feed) < 3; }

}  // namespace dravenil::audio
