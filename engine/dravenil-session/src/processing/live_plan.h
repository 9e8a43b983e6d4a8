#pragma once

// The live studio's arrangement of a track with several speakers: with levels
// on, each lane is a voice with its own level, its own share of the balance
// and its own ride gate threshold, and the processed result of that
// arrangement is cached under a live key built from the lane keys.
// Everything here is pure over its inputs.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/lane.h"
#include "dravenil-core/studio_settings.h"
#include "dravenil-studio/balance.h"
#include "dravenil-studio/cache_key.h"

namespace dravenil::session::processing::store {
struct Input;
}

namespace dravenil::session::processing::live {

struct Voice {
  // Absent for the whole track.
  std::optional<std::vector<core::LaneSpan>> spans;
  std::optional<core::ParticipantId> participant;
  // Takes part in the balance between voices.
  bool balanced = false;
  friend bool operator==(const Voice&, const Voice&) = default;
};

// The live plan of one source track; one level and one offset per voice.
struct Planned {
  std::vector<Voice> voices;
  // Present only for balanced voices.
  std::vector<std::optional<double>> levels;
  // 0 for voices outside the balance.
  std::vector<double> offsets;
  core::TrackId track;
  core::ContentHash key;
};

// A track with fewer than two lanes is one balanced whole-track voice (with its
// single lane's participant); otherwise one voice per lane, balanced when the
// lane has a participant and at least one span.
std::vector<Voice> voices(std::span<const core::TrackLanes> partition, const core::TrackId& track);

// Balances every balanced voice of every plan, tracks and voices in order,
// fills the plans' offsets and answers the balance.
studio::balance::Balance plan(std::vector<Planned>& plans);

// (voice index, lane key) in lane-key order: stably by participant, then spans
// digest, an absent one before any present one.
std::vector<std::pair<std::size_t, studio::LaneKey>> lane_keys(const Planned& planned);

// The live processed-cache key of a source track over its plan's lane keys.
// RenderFailed with the key's refusal ("the live form is a levels key",
// "missing rate or engine identity").
core::Result<core::ContentHash> key(const store::Input& source, const core::StudioSettings& settings,
                                    const std::string& engine_identity, const Planned& planned);

// The lane keys in lane-key order, each with a copy of its voice's spans.
using RenderedLanes = std::vector<std::pair<studio::LaneKey, std::optional<std::vector<core::LaneSpan>>>>;
RenderedLanes rendered(const Planned& planned);

// The frames a live render must redo when the rendered lanes of a track change
// from `before` to `after`: for every lane present in only one of the two
// lists, each span widened by its fades (within the track), or the whole track
// for a lane without spans; ordered stably by start.
std::vector<core::FrameSpan> changed_ranges(const RenderedLanes& before, const RenderedLanes& after,
                                            core::Frames track_length);

}  // namespace dravenil::session::processing::live
