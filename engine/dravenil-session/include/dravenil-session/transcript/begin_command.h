#pragma once

// The records of the transcription job commands: beginning one track's
// transcription, and storing the words a speech engine produced for it.

#include <string>

#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/speech_ids.h"

namespace dravenil::session::transcript {

struct BeginCommand {
  // The locale the track is to be recognised in.
  std::string locale;
  core::RequestId request_id;
  core::TrackId track;
  core::Engine engine = core::Engine::apple;
  // Whether a whisper model was taken into use for this transcription; a
  // whisper begin without one is refused.
  bool model = false;
  // False: the track's earlier corrections and speaker assignments are
  // cleared by this transcription.
  bool keep_edits = false;
};

struct BeginOutcome {
  core::JobId job;
  core::SessionSnapshot snapshot;
  // The answer to a request id already used by an earlier begin: no job was
  // registered and no worker may be started for it.
  bool repeated = false;
};

struct StoreOutcome {
  core::TranscriptId transcript;
  core::SessionSnapshot snapshot;
};

}  // namespace dravenil::session::transcript
