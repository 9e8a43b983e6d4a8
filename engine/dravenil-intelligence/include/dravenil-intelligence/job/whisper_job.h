#pragma once

// The whisper transcription job: recognise one track of an open project with
// an installed whisper.cpp model and hand the words to the session.
//
// The session starts the job's thread (it owns the job registry); this library
// holds the job's body, which reaches the session only through a JobPort:
//
//     auto ticket = use.store()->slot()->enqueue(Purpose::job(id));  // caller's thread
//     ... on the job's own thread:
//     job::run(port, std::move(ticket), request, use);
//
// `decode` is the recognition step: wait for the model slot, mark the job
// running, read the track in ten-second pieces while converting it to 16 kHz,
// take the resident model or load one, recognise with progress and abort hooks
// that hold the port weakly, and leave the model resident for the next job.
// `run` then drops the words that echo the verbatim prompt and those that
// whisper.cpp placed past the track's end, and stores the rest.
//
// The guarded form of the job (a transcription group's member, or a probe of
// a scanned guard) reads its guarded input through a GuardPort instead of the
// whole track, and `stage` hands its words to the session to be staged rather
// than stored.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/words/engine_words.h"
#include "dravenil-intelligence/slot/slot.h"

namespace dravenil::core {
struct SessionSnapshot;
}
namespace dravenil::intelligence::models {
class ModelUse;
}

namespace dravenil::intelligence::job {

class JobPort;
class GuardPort;

// The track a job transcribes, as the session's snapshot shows it.
struct TrackFacts {
  core::TrackId track;
  // The track's length in frames at the session rate.
  std::uint64_t frames = 0;
  // The session rate in hertz.
  std::uint32_t rate = 0;

  // The first listed track with that id; none when the snapshot has none.
  static std::optional<TrackFacts> from_snapshot(const core::SessionSnapshot& snapshot, const core::TrackId& track);

  friend bool operator==(const TrackFacts&, const TrackFacts&) = default;
};

// The start record of a job, passed by value to its thread.
struct WhisperJobRequest {
  // The locale the transcription was begun with (a BCP 47 tag).
  std::string locale;
  core::JobId job;
  TrackFacts facts;
};

// A successful recognition.
struct Decoded {
  std::vector<core::transcript::words::EngineWord> words;
  // The whisper language code used ("en").
  std::string language;
  // Still held: no other user of the slot runs until it is dropped.
  slot::Turn turn;
};

// Why a decode ended without words: a failure to record, or none when the job
// stopped for a reason that is not its own (cancelled, the session closed, the
// job ended elsewhere).
using DecodeEnd = std::optional<core::TranscriptionFailure>;

// Words are read from the track this many seconds at a time.
inline constexpr std::uint64_t kReadSeconds = 10;
// A guarded input shorter than this many 16 kHz samples (1.0125 s) is padded
// with silence up to it: whisper.cpp refuses shorter audio, and a guarded
// input may be cut down to a few words.
inline constexpr std::size_t kGuardedMinimumSamples = 16200;

// With a guard, the guarded input is read instead of the track and the guard
// learns that recognition starts once the model is ready.
std::expected<Decoded, DecodeEnd> decode(const std::shared_ptr<JobPort>& port, slot::Ticket ticket,
                                         const WhisperJobRequest& request, const models::ModelUse& use,
                                         GuardPort* guard = nullptr);

// The ordinary job's body: decode, drop echoes and words past the track, store.
void run(const std::shared_ptr<JobPort>& port, slot::Ticket ticket, const WhisperJobRequest& request,
         const models::ModelUse& use);

// The guarded job's body: decode the guarded input, flag the echoes and stage
// the words through the guard. A decode that ends without words answers
// JobEnded with the job (a failure of its own recorded first); a staging
// error is recorded as store_failed records it and returned.
core::Result<void> stage(const std::shared_ptr<JobPort>& port, slot::Ticket ticket, const WhisperJobRequest& request,
                         const models::ModelUse& use, GuardPort& guard);

// The words to store and their keep flags: a word that starts at or after the
// track's last frame is dropped, an end past the track's duration (or one
// that is not a number) becomes the duration, and a word flagged as an echo
// is kept out.
struct TrackWords {
  std::vector<core::transcript::words::EngineWord> words;
  std::vector<bool> keep;
};
TrackWords track_words(std::vector<core::transcript::words::EngineWord> words, const std::vector<bool>& echoes,
                       const TrackFacts& facts);

// Records a storing error as the job's failure where it is one: an unreadable
// cache as read_failed, a refused word list as engine_error, nothing for any
// other error or for a cancelled job.
void store_failed(JobPort& port, const core::EngineError& error);

}  // namespace dravenil::intelligence::job
