#pragma once

// The pause and transcription settings of the project row.

#include <expected>
#include <optional>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/units.h"
#include "dravenil-session/db/sql_error.h"

namespace dravenil::session::db {

class Connection;

// The settings as stored: the durations stay absent until a rate gives them a
// default or the user chooses them.
struct StoredSettings {
  std::optional<core::Frames> natural_gap;
  std::optional<core::Frames> long_pause;
  bool collapse_pauses = false;
  bool discourse_fillers = false;
  core::Engine default_engine = core::Engine::apple;
  core::Locale default_locale;
  std::optional<bool> detect_speakers;

  friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

namespace settings {

// The pause durations a project starts from once its rate is known.
struct DefaultDurations {
  core::Frames natural_gap;  // 0.15 s
  core::Frames long_pause;   // 1.5 s
};
DefaultDurations default_durations(core::SampleRate rate);

// Reads the stored settings. The durations are not compared with each other or
// with the rate here: a change is validated before it is stored.
core::Result<StoredSettings> load_settings(Connection& conn);

// Fills the pause durations from the stored rate, overwriting what they hold.
// A row without a usable rate is left as it is. Run by the migration that adds
// the pause columns.
std::expected<void, SqlError> backfill_durations(Connection& conn);

}  // namespace settings
}  // namespace dravenil::session::db
