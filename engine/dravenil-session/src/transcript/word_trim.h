#pragma once

// Fits freshly transcribed words to their track's audio before the transcript
// is stored: each word's quiet lead and tail are cut off on the 10 ms grid, a
// word with no speech under it is marked untrimmed, and the loudest speech
// under the words becomes the transcript's speech level. The audio is read
// once per group of nearby words (up to 10 s of grid frames), not per word.

#include <cstdint>
#include <optional>
#include <span>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/word.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session::transcript::audio {

struct TrimResult {
  // Words whose edges moved, and words left untrimmed for want of speech;
  // both stop at the largest 32-bit value.
  std::uint32_t trimmed = 0;
  std::uint32_t silent = 0;
  std::optional<float> speech_level;
  friend bool operator==(const TrimResult&, const TrimResult&) = default;
};

// `words` in transcript order, adjusted in place. A read error of the cache
// ends the trim with that error; the words may then be partly adjusted.
core::Result<TrimResult> trim_words(const core::FrameGrid& grid, const dravenil::audio::TrackCache& cache,
                                    std::span<core::Word> words);

}  // namespace dravenil::session::transcript::audio
