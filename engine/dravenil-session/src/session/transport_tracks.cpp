#include "session/transport_tracks.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/lane.h"
#include "dravenil-studio/cache_users.h"
#include "processing/live_levels.h"
#include "processing/store.h"
#include "session/open.h"
#include "transcript/epoch/epoch_view.h"

namespace dravenil::session::transport {

namespace {

std::vector<core::Lane> lanes_of(const transcript::epoch::EpochView& view, const Track& track) {
  if (const core::TrackLanes* lanes = view.lanes_of(track.id()); lanes && !lanes->lanes.empty()) return lanes->lanes;
  // A track the partition does not know yet plays through one lane.
  return {core::Lane{core::LaneId::whole_track(track.id()),
                     {core::LaneSpan{core::Frames{0}, track.length(), core::Frames{0}, core::Frames{0}}}}};
}

}  // namespace

Loaded tracks(const Open& open, const transcript::epoch::EpochView& view, const std::filesystem::path& package,
              const std::optional<dravenil::studio::CacheUsers>& users) {
  Loaded loaded;
  loaded.tracks = open.tracks.transport_tracks();
  const bool studio_on = open.studio_store.switches.any_on() && users.has_value();
  const audio::CacheDir dir = audio::CacheDir::in_bundle(package);
  for (std::size_t i = 0; i < loaded.tracks.size(); ++i) {
    const Track& track = open.tracks[i];
    audio::TransportTrack& entry = loaded.tracks[i];
    entry.lanes = lanes_of(view, track);
    if (!std::holds_alternative<audio::CacheFeed>(entry.feed)) continue;
    const core::StudioRecord* record =
        studio_on ? processing::store::effective_record(open.studio_store.records, track.id()) : nullptr;
    if (!record) continue;
    // The user is taken before the file is opened, so a retirement racing
    // this load cannot delete the cache between the two.
    auto user = std::make_shared<const dravenil::studio::User>(users->acquire({record->key, track.id()}));
    auto processed = audio::TrackCache::open_processed(dir, track.id(), record->key, track.cache->frames());
    if (!processed) {
      entry.feed = audio::UnreadyFeed{audio::UnreadyFeed::offline};
      loaded.unopened.push_back(track.id());
      continue;
    }
    if (auto levels = processing::live::levels(*record, view.lanes->lanes(), track.id());
        levels && levels->gains.size() == entry.lanes.size()) {
      entry.levels = std::move(levels->gains);
    }
    entry.feed = audio::StudioFeed{true, track.cache, std::make_shared<const audio::TrackCache>(std::move(*processed)),
                                   std::move(user)};
  }
  return loaded;
}

}  // namespace dravenil::session::transport

namespace dravenil::session {

std::vector<audio::TransportTrack> Tracks::transport_tracks() const {
  std::vector<audio::TransportTrack> out;
  out.reserve(tracks_.size());
  for (const Track& track : tracks_) {
    audio::TransportTrack& entry = out.emplace_back();
    entry.track = track.id();
    std::visit(
        [&]<class State>(const State&) {
          if constexpr (std::is_same_v<State, core::TrackState::Ready>) {
            if (track.cache)
              entry.feed = audio::CacheFeed{track.cache};
            else
              entry.feed = audio::UnreadyFeed{audio::UnreadyFeed::offline};
          } else if constexpr (std::is_same_v<State, core::TrackState::Decoding>) {
            entry.feed = audio::UnreadyFeed{audio::UnreadyFeed::waiting};
          } else if constexpr (std::is_same_v<State, core::TrackState::Offline>) {
            entry.feed = audio::UnreadyFeed{audio::UnreadyFeed::offline};
          } else {
            entry.feed = audio::UnreadyFeed{audio::UnreadyFeed::failed};
          }
        },
        track.state.value);
  }
  return out;
}

}  // namespace dravenil::session
