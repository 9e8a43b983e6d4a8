#pragma once

// The stored results of speaker detection, as a project opens: every run with
// its activity (`speaker_runs`, `speaker_activity`), the slot bindings of the
// runs (`speaker_bindings`) and each track's current run
// (`tracks.current_speaker_run`).

#include <unordered_map>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/speaker_binding.h"
#include "dravenil-core/transcript/speakers/stored_run.h"

namespace dravenil::session::db {

class Connection;

namespace speakers {

using StoredRun = core::transcript::speakers::StoredRun;
using BindingRow = core::transcript::speakers::BindingRow;
using CurrentRuns = std::unordered_map<core::TrackId, core::SpeakerRunId>;

struct LoadedSpeakers {
  // One per stored run, in insertion order, each with its activity.
  std::vector<core::transcript::speakers::RunRecord> runs;
  // In insertion order; not matched against the runs.
  std::vector<BindingRow> bindings;
  // Only the tracks that have a current run.
  CurrentRuns current;
};

// All three, or the first fault: nothing partial is returned.
core::Result<LoadedSpeakers> load_speakers(Connection& conn);

core::Result<std::vector<BindingRow>> load_bindings(Connection& conn);

core::Result<CurrentRuns> load_current(Connection& conn);

}  // namespace speakers
}  // namespace dravenil::session::db
