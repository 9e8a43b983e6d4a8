#pragma once

// A change to the project's transcript settings: each field present replaces
// the current value, each absent one keeps it. Durations are frames at the
// session rate.

#include <optional>

#include "dravenil-core/speech_ids.h"
#include "dravenil-core/units.h"

namespace dravenil::core {

struct SettingsChange {
  std::optional<Frames> natural_gap;
  std::optional<bool> collapse_pauses;
  std::optional<Frames> long_pause;
  std::optional<bool> discourse_fillers;
  std::optional<Engine> default_engine;
  // A locale is checked where it is made, so a stored one always reads back.
  std::optional<Locale> default_locale;
  std::optional<bool> detect_speakers;

  friend bool operator==(const SettingsChange&, const SettingsChange&) = default;
};

}  // namespace dravenil::core
