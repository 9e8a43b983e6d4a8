#pragma once

// The lanes of every track of a project, with a content identity: the
// partition id, a BLAKE3 digest over each track's lanes, changes whenever any
// lane boundary, owner or the track list does, so caches keyed by it (the
// studio's level processing, the transport's loaded lanes) notice at once.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/lane.h"
#include "dravenil-core/transcript/view/token_list.h"
#include "dravenil-core/units.h"

namespace dravenil::core {
struct Token;
}  // namespace dravenil::core

namespace dravenil::core::transcript::lanes {

using TrackDigest = std::array<std::uint8_t, 32>;
using PartitionId = std::array<std::uint8_t, 32>;

// One track as the partition sees it: the participant it is bound to.
struct LaneInput {
  std::optional<ParticipantId> binding;
  TrackId track;
  friend bool operator==(const LaneInput&, const LaneInput&) = default;
};

struct LaneInputs {
  std::vector<LaneInput> tracks;  // in the session's track order
  Frames length;                  // the project length
  std::uint32_t rate = 1;
};

// The lanes of one track from its tokens (view order). A track whose words
// all belong to one participant, or to nobody known, is one whole-length lane
// (that participant's, else the binding's).
std::vector<Lane> track_lanes(const LaneInput& input, std::span<const Token> tokens, Frames length, Frames fade);

TrackDigest track_digest(const TrackLanes& lanes);

class Partition {
 public:
  // The empty partition: no tracks, length 0, rate 1.
  Partition();

  // The lanes of every input track from the view's tokens; tokens of
  // other tracks, pauses and sounds are ignored.
  static Partition of(view::TokenRange tokens, const LaneInputs& inputs);

  // `previous` brought up to date, recomputing only the tracks that are
  // new, rebound, or in `changed` (or all, when length or rate moved);
  // nothing when `previous` still holds as it is.
  static std::optional<Partition> refreshed(const Partition& previous, view::TokenRange tokens,
                                            const LaneInputs& inputs, const std::unordered_set<TrackId>& changed);

  // Computes the id over `digests`, in order.
  static Partition assembled(std::vector<TrackLanes> lanes, std::vector<TrackDigest> digests, const LaneInputs& inputs);

  const std::vector<TrackLanes>& lanes() const { return lanes_; }
  const std::vector<TrackDigest>& digests() const { return digests_; }
  const std::vector<LaneInput>& inputs() const { return inputs_; }
  const PartitionId& id() const { return id_; }
  Frames length() const { return length_; }
  std::uint32_t rate() const { return rate_; }

  // The lanes of `track`; nothing for a track the partition does not hold.
  const TrackLanes* of_track(const TrackId& track) const;

  friend bool operator==(const Partition&, const Partition&) = default;

 private:
  struct Raw {};
  explicit Partition(Raw) {}

  std::vector<TrackLanes> lanes_;
  std::vector<TrackDigest> digests_;
  std::vector<LaneInput> inputs_;
  PartitionId id_{};
  Frames length_;
  std::uint32_t rate_ = 1;
};

}  // namespace dravenil::core::transcript::lanes
