#pragma once

// A recognised transcript ready to be stored: the stored transcript's fields
// with its words fitted to the audio, and how many words trimming tightened
// and how many it left untrimmed for want of speech.

#include <cstdint>

#include "dravenil-core/stored_transcript.h"

namespace dravenil::session::transcript::store {

struct Trimmed {
  core::StoredTranscript transcript;
  std::uint32_t trimmed = 0;
  std::uint32_t untrimmed = 0;
};

}  // namespace dravenil::session::transcript::store
