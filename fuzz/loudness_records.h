#pragma once

// The records the loudness sidecar driver reads every input against, shared
// with the corpus maker so that its seeds are sidecars these records trust.

#include "dravenil-audio/sidecar.h"
#include "dravenil-studio/loudness_sidecar.h"
#include "test_ids.h"

namespace dravenil::fuzz::loudness {

inline audio::Sidecar track_sidecar() {
  return audio::Sidecar{audio::cache_format_version,
                        audio::testing::track_id(1),
                        audio::testing::content_hash(2),
                        48000,
                        44100,
                        true,
                        false,
                        441000};
}

inline core::ContentHash audio_key() { return audio::testing::content_hash(7); }

inline studio::loudness::Stamp audio_stamp() { return {1234567, 1764000, 1'700'000'000'123'456'789}; }

}  // namespace dravenil::fuzz::loudness
