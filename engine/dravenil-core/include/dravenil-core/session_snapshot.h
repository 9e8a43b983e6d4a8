#pragma once

// The published read model of one open project: everything the user
// interface shows about it in one immutable value. The session builds a
// fresh one after every change and returns it with every command. Its JSON
// form is a diagnostic: written compact, members in declaration order, never
// read back.

#include "dravenil-core/alignment_job.h"
#include "dravenil-core/chapter_snapshot.h"
#include "dravenil-core/companion_records.h"
#include "dravenil-core/cursor.h"
#include "dravenil-core/cut_snapshot.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/recording_summary.h"
#include "dravenil-core/shared_list.h"
#include "dravenil-core/speaker_job.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/studio_snapshot.h"
#include "dravenil-core/track_snapshot.h"
#include "dravenil-core/transcript_snapshot.h"
#include "dravenil-core/units.h"
#include "dravenil-core/uuid.h"
#include "dravenil-core/warning.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravenil::core {

struct ParticipantSnapshot {
  ParticipantId id;
  std::string name;
  // As stored for the participant.
  std::string colour;
  // Fraction of talk time.
  float talk_share = 0.0F;
  bool retired = false;
  std::uint32_t words = 0;

  friend bool operator==(const ParticipantSnapshot&, const ParticipantSnapshot&) = default;
};

struct SessionSettings {
  Frames natural_gap;
  Frames long_pause;
  bool collapse_pauses = false;
  bool discourse_fillers = false;
  Engine default_engine = Engine::apple;
  // A locale identifier.
  std::string default_locale;
  // Absent when the project has no value of its own.
  std::optional<bool> detect_speakers;

  // The gap and pause lengths of a project that stores none of its own:
  // 0.15 s and 1.5 s at the session rate, rounded to the nearest frame (0
  // while the rate is unset).
  static Frames default_natural_gap(SampleRate session_rate);
  static Frames default_long_pause(SampleRate session_rate);

  friend bool operator==(const SessionSettings&, const SessionSettings&) = default;
};

struct SessionSnapshot {
  StudioSnapshot studio;
  Uuid session_id;
  std::string title;
  SampleRate session_rate;
  // Length of the project's source time line.
  Frames session_len;
  // Length of the edited output (what plays and exports).
  Frames out_len;
  // In the session's track order.
  std::vector<TrackSnapshot> tracks;
  std::vector<RecordingSummary> recordings;
  std::vector<ParticipantSnapshot> participants;
  // The active cuts, shared by the snapshot's copies.
  SharedList<CutSnapshot> cuts;
  Cursor cursor;
  std::vector<Warning> warnings;
  SessionSettings settings;
  Revision transcript_revision;
  // Epoch of the data derived from the transcript.
  std::uint64_t derivation_epoch = 0;
  std::vector<TranscriptSnapshot> transcripts;
  // The engine of the most recent transcription.
  std::optional<Engine> last_transcript_engine;
  // Transcript edits that no longer line up with the words, held at the
  // largest 32-bit value.
  std::uint32_t orphaned_count = 0;
  // Fraction of counted speech that no participant could be given; 0 when
  // nothing was counted.
  float unclear_share = 0.0F;
  std::vector<SpeakerJob> speaker_jobs;
  std::vector<AlignmentJob> alignment_jobs;
  std::vector<ChapterSnapshot> chapters;
  // The companion files of the last export.
  CompanionRecords last_companions;
  bool transcripts_stale = false;
  bool chapters_stale = false;
  // transcripts_stale or chapters_stale.
  bool companions_stale = false;

  friend bool operator==(const SessionSnapshot&, const SessionSnapshot&) = default;
};

void to_json(json::Value& out, const ParticipantSnapshot& participant);
void to_json(json::Value& out, const SessionSettings& settings);
void to_json(json::Value& out, const SessionSnapshot& snapshot);

// Appends the snapshot's compact JSON text (UTF-8) to `buffer`.
void append_json(std::string& buffer, const SessionSnapshot& snapshot);

}  // namespace dravenil::core
