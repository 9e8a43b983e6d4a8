#pragma once

// The tracks of an open project as the core state holds them: each track's
// stored row, where its media stands, its open sample cache while it is ready,
// and whether its cache is being rebuilt.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "db/track_row.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/track_snapshot.h"
#include "dravenil-core/units.h"

namespace dravenil::audio {
class TrackCache;
struct TransportTrack;
}  // namespace dravenil::audio

namespace dravenil::session {

struct Track {
  db::TrackRow row;
  core::TrackState state;
  // Present exactly while the track is ready; shared with readers on other threads.
  std::shared_ptr<const audio::TrackCache> cache;
  core::CacheRebuild rebuild = core::CacheRebuild::not_rebuilding;

  const core::TrackId& id() const { return row.id; }
  bool is_ready() const { return std::holds_alternative<core::TrackState::Ready>(state.value); }

  // A recorded track's usable frames, an imported track's decoded frames, or 0
  // while it has not been decoded.
  core::Frames length() const;

  // Goes offline with `reason`, releasing its cache.
  void take_offline(std::string reason);

  // The track as the session snapshot shows it (no speaker run: the projection adds it).
  core::TrackSnapshot snapshot() const;
};

// The track list, in track order.
class Tracks {
 public:
  Tracks() = default;
  explicit Tracks(std::vector<Track> tracks) : tracks_(std::move(tracks)) {}

  // The session length: the longest track, 0 without tracks.
  core::Frames session_len() const;

  // Folds cache faults into the list: a ready track named by a CacheUnreadable
  // fault goes offline with the fault's text. Other kinds of faults, unknown
  // tracks and tracks in other states are left alone. True when a track changed.
  bool absorb_faults(std::span<const core::EngineError> faults);

  // One transport track per track, in track order, without lanes or levels:
  // a ready track plays its cache; a ready track without one is offline, and
  // decoding, offline and failed tracks get feeds that refuse to play.
  std::vector<audio::TransportTrack> transport_tracks() const;

  Track* find(const core::TrackId& id);
  const Track* find(const core::TrackId& id) const;

  void push_back(Track track) { tracks_.push_back(std::move(track)); }
  std::size_t size() const { return tracks_.size(); }
  bool empty() const { return tracks_.empty(); }
  Track& operator[](std::size_t i) { return tracks_[i]; }
  const Track& operator[](std::size_t i) const { return tracks_[i]; }
  auto begin() { return tracks_.begin(); }
  auto end() { return tracks_.end(); }
  auto begin() const { return tracks_.begin(); }
  auto end() const { return tracks_.end(); }
  std::vector<Track>& list() { return tracks_; }
  const std::vector<Track>& list() const { return tracks_; }

 private:
  std::vector<Track> tracks_;
};

}  // namespace dravenil::session
