#pragma once

// The transcript of one track as the project stores it: which engine made it,
// in which locale and with which model, its words in index order and the speech
// level measured over them. A track has at most one.

#include "dravenil-core/ids.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/word.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravenil::core {

struct StoredTranscript {
  TranscriptId id;
  TrackId track_id;
  Engine engine = Engine::apple;
  Locale locale;
  std::optional<std::string> model;
  std::vector<Word> words;
  // Only a transcript with words has one.
  std::optional<float> speech_level;
  // The database row; 0 until the transcript is written.
  std::int64_t rowid = 0;

  friend bool operator==(const StoredTranscript&, const StoredTranscript&) = default;
};

}  // namespace dravenil::core
