// The settings command: a change of the project's pause and transcription
// settings, validated at the session rate and stored with its request.

#include <optional>
#include <utility>

#include "db/settings.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/settings_change.h"
#include "dravenil-core/transcript/pauses/transcript_settings.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/stored_results.h"

namespace dravenil::session {

namespace {

core::SessionSettings changed(core::SessionSettings settings, const core::SettingsChange& change) {
  if (change.natural_gap) settings.natural_gap = *change.natural_gap;
  if (change.collapse_pauses) settings.collapse_pauses = *change.collapse_pauses;
  if (change.long_pause) settings.long_pause = *change.long_pause;
  if (change.discourse_fillers) settings.discourse_fillers = *change.discourse_fillers;
  if (change.default_engine) settings.default_engine = *change.default_engine;
  if (change.default_locale) settings.default_locale = change.default_locale->text();
  if (change.detect_speakers) settings.detect_speakers = *change.detect_speakers;
  return settings;
}

core::EngineError out_of_range(core::SettingName name) { return core::EngineError::InvalidSetting{name}; }

// The settings to store. With a rate both durations are checked and stored;
// without one there is nothing to measure them against, so a change that
// names either is refused and the stored ones stay as they are.
core::Result<db::StoredSettings> next_settings(const Open& open, const core::SettingsChange& change) {
  const core::SessionSettings resolved = changed(open.settings.resolve(open.rate), change);
  if (open.rate) {
    DRAVENIL_TRY(
        (core::transcript::pauses::TranscriptSettings{resolved.natural_gap, resolved.long_pause}.validate(*open.rate)));
    return db::StoredSettings::from_resolved(resolved);
  }
  if (change.natural_gap) return std::unexpected(out_of_range(core::SettingName::natural_gap));
  if (change.long_pause) return std::unexpected(out_of_range(core::SettingName::long_pause));
  return db::StoredSettings::keeping_durations(open.settings, resolved);
}

}  // namespace

core::Result<core::SessionSnapshot> Session::settings(const core::RequestId& request,
                                                      const core::SettingsChange& change) {
  auto answer = DRAVENIL_TRY(run_stored<transcript::Applied>(
      *core_, request, transcript::RequestKind::settings, [&](LockedCore& locked) -> core::Result<transcript::Applied> {
        Open& open = locked.open();
        db::StoredSettings next = DRAVENIL_TRY(next_settings(open, change));
        DRAVENIL_TRY(transcript::commit::settings(open, next, request));
        // The refresh that reflects the change reads the new settings, so the
        // pauses and the published epoch follow them from here on.
        open.settings = std::move(next);
        return transcript::Applied{};
      }));
  return std::move(answer.snapshot);
}

}  // namespace dravenil::session
