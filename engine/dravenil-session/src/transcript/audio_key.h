#pragma once

// The key of the audio a derived transcript state was computed from. The
// frame-level cache and the membership rebuild keep their results only while
// the key of the current audio equals the key they were made for.

#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

namespace dravenil::session::transcript::refresh {
struct Inputs;
}

namespace dravenil::session::transcript::project {

struct AudioKey {
  // The tracks whose audio can be read, in track order: a track that goes
  // offline changes the audio the levels describe.
  std::vector<core::TrackId> tracks;
  // The speech level of each track of the inputs, in track order, as given.
  std::vector<std::optional<float>> levels;
  core::Frames session_len;
  core::SampleRate rate;

  static AudioKey of(const refresh::Inputs& inputs, std::span<const std::optional<float>> levels);

  // Levels compare as numbers (a not-a-number level never equals itself, so a
  // key holding one is never reused).
  friend bool operator==(const AudioKey&, const AudioKey&) = default;
};

}  // namespace dravenil::session::transcript::project
