#pragma once

// The speaker store: the open project's copy of its stored speaker runs with
// their activity, the slot bindings of those runs and each track's current
// run. It mirrors `speaker_runs`, `speaker_activity`, `speaker_bindings` and
// `tracks.current_speaker_run`, is loaded once as the project opens and
// changes only after a committed publication. Used under the core lock.

#include <optional>
#include <unordered_map>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/bindings.h"
#include "dravenil-core/transcript/speakers/speaker_binding.h"
#include "dravenil-core/transcript/speakers/speaker_run_key.h"
#include "dravenil-core/transcript/speakers/stored_run.h"
#include "dravenil-core/transcript/view/speaker_attribute.h"

namespace dravenil::session::db {
class Connection;
}

namespace dravenil::session::speakers::store {

struct SpeakerStore {
  // Every row of `speaker_bindings`, in table order.
  std::vector<core::transcript::speakers::BindingRow> bindings;
  // Every stored run with its activity.
  core::transcript::speakers::StoredRuns runs;
  // Each track's current run; tracks without one are absent.
  std::unordered_map<core::TrackId, core::SpeakerRunId> current;

  // Reads the three tables; any fault fails the open of the project.
  static core::Result<SpeakerStore> load(db::Connection& conn);

  // A stored run that can answer a detection of `track` with `key` again: the
  // track's current run when its facts still match, else the newest matching
  // run of the track.
  std::optional<core::SpeakerRunId> reusable(const core::TrackId& track,
                                             const core::transcript::speakers::SpeakerRunKey& key) const;

  // The track's current run with its activity, when it is stored.
  const core::transcript::speakers::RunRecord* current_run(const core::TrackId& track) const;

  // The track's current run as word attribution reads it: its activity and
  // the eight slots as `bindings` bind them. None without a stored current run.
  std::optional<core::transcript::view::SpeakerDetection> track_run(
      const core::TrackId& track, const core::transcript::speakers::Bindings& bindings) const;
};

}  // namespace dravenil::session::speakers::store
