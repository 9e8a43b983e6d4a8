#pragma once

// One stored speaker detection of a track (a row of `speaker_runs`): the run's
// id, the facts of the track's decoded audio it was computed from, and when
// it was planned.

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/speaker_activity.h"
#include "dravenil-core/transcript/speakers/speaker_run_key.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace dravenil::core::transcript::speakers {

struct StoredRun {
  SpeakerRunId id;
  TrackId track_id;
  ContentHash content_hash;
  std::uint32_t cache_format_version = 0;
  SampleRate session_rate;  // never 0
  Frames frames;
  bool resampled = false;
  bool downmixed = false;
  std::string profile;
  // Milliseconds since the Unix epoch when the run was planned.
  std::int64_t created_at = 0;

  // The run's source facts as a detection key.
  SpeakerRunKey key() const;

  // The run of `track_` was computed from exactly the facts of `key_`, so it
  // can answer for the track again.
  bool answers(const TrackId& track_, const SpeakerRunKey& key_) const;

  // A new run of `track_` for `key_`.
  static StoredRun of_key(const SpeakerRunId& id, const TrackId& track_, const SpeakerRunKey& key_,
                          std::int64_t created_at);

  friend bool operator==(const StoredRun&, const StoredRun&) = default;
};

// A stored run with its activity.
struct RunRecord {
  StoredRun run;
  SpeakerActivity activity;

  friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

// Every stored run of a project by id.
using StoredRuns = std::unordered_map<SpeakerRunId, RunRecord>;

}  // namespace dravenil::core::transcript::speakers
