#pragma once

// The pause set the transcript store holds: the pauses and sounds between
// the words of all tracks, and the key of the inputs they were derived from.
// While the key of the current inputs is equal the set is not derived again.

#include <optional>
#include <utility>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/pauses/pause_derivation.h"
#include "dravenil-core/units.h"

namespace dravenil::session::transcript {
struct TranscriptStore;
namespace refresh {
struct Inputs;
}
}  // namespace dravenil::session::transcript

namespace dravenil::session::transcript::pause_set {

struct PauseKey {
  // Per track, in track order: its id and whether its cache can be read.
  std::vector<std::pair<core::TrackId, bool>> tracks;
  // The store's transcript revision: grows with every stored transcript.
  core::Revision revision;
  core::Frames long_pause;
  core::Frames session_len;

  static PauseKey of(const TranscriptStore& store, const refresh::Inputs& inputs);

  friend bool operator==(const PauseKey&, const PauseKey&) = default;
};

struct PauseState {
  // `unready` names the tracks still pending: their regions are not derived.
  core::transcript::pauses::PauseSet set;
  std::optional<PauseKey> key;
};

}  // namespace dravenil::session::transcript::pause_set
