#pragma once

// The pause and transcription settings of the project row.

#include <expected>
#include <optional>
#include <string>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/units.h"

namespace dravenil::core {
struct SessionSettings;
}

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
  // A locale identifier, checked when read (as the resolved settings hold it).
  std::string default_locale;
  std::optional<bool> detect_speakers;

  // For a project with a rate: the resolved values, durations included.
  static StoredSettings from_resolved(const core::SessionSettings& resolved);
  // For a project without a rate yet: the stored durations (absent stays absent)
  // with the other values of the resolved settings.
  static StoredSettings keeping_durations(const StoredSettings& stored, const core::SessionSettings& resolved);

  // The settings in effect: an unset gap or pause takes its default length at
  // the rate (0 while the project has no rate).
  core::SessionSettings resolve(std::optional<core::SampleRate> rate) const;

  friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

namespace settings {

// Reads the stored settings. The durations are not compared with each other or
// with the rate here: a change is validated before it is stored.
core::Result<StoredSettings> load_settings(Connection& conn);

// Fills the pause durations from the stored rate, overwriting what they hold.
// A row without a usable rate is left as it is. Run by the migration that adds
// the pause columns.
std::expected<void, SqlError> backfill_durations(Connection& conn);

}  // namespace settings
}  // namespace dravenil::session::db
