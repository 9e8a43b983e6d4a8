#pragma once

// The frame level cache of the last full cut membership, with the audio it
// describes. Kept in the transcript store so that a refresh after an ordinary
// edit reads no audio; any change of that audio starts an empty cache.
//
// Beside it, the membership last decided and what it was decided over: while
// the view's tokens, the cut sources, the kept records and the audio are the
// same, the next refresh decides only the tokens its changed cuts reach.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/membership/membership_state.h"
#include "transcript/audio_key.h"

namespace dravenil::session::transcript {

struct DecidedMembership {
  core::transcript::membership::MembershipState state;
  std::uint64_t projection = 0;  // the generation of the projection memo
  project::AudioKey key;
  std::vector<core::TrackId> tracks;
  // The store's cut sources and kept records are only ever appended to.
  std::size_t sources = 0;
  std::size_t kept = 0;
};

struct MembershipFrames {
  std::optional<project::AudioKey> key;
  std::shared_ptr<core::transcript::deletion::FrameCache> cache;
  // Held by pointer only so that the store stays copyable; the refresh
  // changes it in place.
  std::shared_ptr<DecidedMembership> decided;
};

}  // namespace dravenil::session::transcript
