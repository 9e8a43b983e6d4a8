#pragma once

// The frame level cache of the last full cut membership, with the audio it
// describes. Kept in the transcript store so that a refresh after an ordinary
// edit reads no audio; any change of that audio starts an empty cache.

#include <memory>
#include <optional>

#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "transcript/audio_key.h"

namespace dravenil::session::transcript {

struct MembershipFrames {
  std::optional<project::AudioKey> key;
  std::shared_ptr<core::transcript::deletion::FrameCache> cache;
};

}  // namespace dravenil::session::transcript
