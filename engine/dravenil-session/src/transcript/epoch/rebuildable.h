#pragma once

// The background rebuild of the derived transcript state that needs audio:
// cut membership (the frame levels deciding which words the cuts remove) and
// then the pause set. Each phase captures its inputs under the core lock,
// derives without it (reading audio), and installs its result under the lock
// again only when what it captured still matches; otherwise the round is
// thrown away and repeated.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dravenil-core/cut_snapshot.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"
#include "dravenil-core/transcript/pauses/pause_derivation.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "transcript/audio_key.h"
#include "transcript/refresh_inputs.h"

namespace dravenil::audio {
class BuildControl;
}

namespace dravenil::session {
class Core;
struct Open;
}  // namespace dravenil::session

namespace dravenil::session::transcript::rebuildable {

class MembershipPhase {
 public:
  struct Capture {
    refresh::Inputs inputs;
    std::vector<std::optional<float>> levels;
    project::AudioKey key;
    std::vector<core::CutSnapshot> cuts;
    std::shared_ptr<const core::transcript::view::TokenIndex> tokens;
    std::vector<core::transcript::membership::CutSource> sources;
    std::vector<core::transcript::membership::KeptSource> kept;
  };
  using Derived = std::shared_ptr<core::transcript::deletion::FrameCache>;

  // Membership waits while bit 0 of the rebuild marker is set.
  static bool due(const Open& open);
  static std::optional<Capture> capture(const Open& open, const refresh::Inputs& inputs);
  // Reads every span membership needs into a new level cache.
  static core::Result<Derived> derive(const Capture& capture, const audio::BuildControl& control);
  // False when installed; true when the capture no longer matches the audio.
  static bool install(Open& open, const refresh::Inputs& inputs, Capture& capture, Derived& derived);
};

class PausePhase {
 public:
  // A track's identity and whether it has a transcript: 16 bytes and one.
  using TrackEntry = std::array<std::uint8_t, 17>;

  struct Capture {
    refresh::Inputs inputs;
    std::vector<TrackEntry> entries;
    core::Revision revision;  // the store's transcript revision
    core::Frames long_pause;
    core::Frames session_len;
    std::vector<std::vector<core::FrameSpan>> words;  // one list per track
    std::vector<std::optional<float>> levels;
  };
  using Derived = core::transcript::pauses::PauseSet;

  // Pauses wait for membership first: due only at "pauses pending".
  static bool due(const Open& open);
  static std::optional<Capture> capture(const Open& open, const refresh::Inputs& inputs);
  static core::Result<Derived> derive(const Capture& capture, const audio::BuildControl& control);
  static bool install(Open& open, const refresh::Inputs& inputs, Capture& capture, Derived& derived);
};

// Runs one phase to its end: true when the thread may go on to the next,
// false when it must stop (cancelled, or a failure other than an unreadable
// cache, whose track goes offline before the phase tries again).
bool run_membership(Core& core, const audio::BuildControl& control);
bool run_pauses(Core& core, const audio::BuildControl& control);

}  // namespace dravenil::session::transcript::rebuildable
