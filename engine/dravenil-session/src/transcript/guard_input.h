#pragma once

// Guarded transcription input: what each track's recogniser reads when every
// track of a multi-microphone project is transcribed at once.
//
//   FrozenGuard   the tracks' identity, content hashes and open caches, and the
//                 session rate, frozen under the core lock. Immutable and
//                 shared by the scan, every input and every staged result; it
//                 keeps the caches open but never the session alive.
//   ScannedGuard  the scan's ownership of every 100 ms cell with the guard it
//                 was computed from; hands out one input per job.
//   GuardInput    one job's view of its track: other speakers' turns muted and,
//                 for whisper, long silences and foreign turns cut out.
//
// Locks: capture and require_current run under the core lock their caller
// holds. input, live and read take only the transcription job-table lock, for
// the table lookup alone, and read audio with no lock held.
// recognition_started takes the core lock, then the job-table lock, and lets
// go of the latter before it writes the database.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/transcript/guard/ownership.h"
#include "dravenil-core/transcript/guard/recognition.h"
#include "dravenil-core/units.h"
#include "dravenil-core/uuid.h"
#include "transcript/job_table.h"

namespace dravenil::audio {
class TrackCache;
}
namespace dravenil::session {
class Core;
struct Open;
}  // namespace dravenil::session

namespace dravenil::session::transcript::guard_input {

// One track as the guard froze it.
struct Source {
  // Kept open for the guard's whole life.
  std::shared_ptr<const audio::TrackCache> cache;
  core::TrackId track;
  core::ContentHash content_hash;
  // The track's start on the session timeline; freezing sets 0.
  core::Frames offset{0};
  core::Frames frames{0};
};

class FrozenGuard {
 public:
  // Every track must be ready with an open cache (else TrackNotReady with the
  // first that is not), and the session must have a rate (else UnknownSession).
  static core::Result<std::shared_ptr<const FrozenGuard>> capture(const std::shared_ptr<Core>& session,
                                                                  const Open& open);

  // Whether the session still has exactly the tracks, audio and caches frozen
  // here: InvalidRange when the rate or the number of tracks changed,
  // TrackNotReady with the source's track when a track differs in id, hash or
  // frames, is not ready, or holds another cache object than the frozen one
  // (a reopened cache fails even with the same content).
  core::Result<void> require_current(const Open& open) const;

  const std::vector<Source>& sources() const { return sources_; }
  core::SampleRate rate() const { return rate_; }
  // The session while it exists.
  std::shared_ptr<Core> session() const { return session_.lock(); }
  // Whether `session` is the very core this guard was frozen from.
  bool belongs_to(const Core& session) const;

  FrozenGuard(std::vector<Source> sources, std::weak_ptr<Core> session, core::SampleRate rate)
      : sources_(std::move(sources)), session_(std::move(session)), rate_(rate) {}

 private:
  std::vector<Source> sources_;
  std::weak_ptr<Core> session_;
  core::SampleRate rate_;
};

class GuardInput;

class ScannedGuard {
 public:
  ScannedGuard(core::transcript::guard::Ownership ownership, std::shared_ptr<const FrozenGuard> guard)
      : ownership_(std::move(ownership)), guard_(std::move(guard)) {}

  // The input of `job`, which must be live in the session the guard belongs
  // to, on one of its tracks, with the very cache and frames frozen here. A
  // job takes one input only: a second one answers InvalidRange.
  core::Result<GuardInput> input(Core& session, const core::JobId& job) const;

  const core::transcript::guard::Ownership& ownership() const { return ownership_; }
  const std::shared_ptr<const FrozenGuard>& guard() const { return guard_; }

 private:
  core::transcript::guard::Ownership ownership_;
  std::shared_ptr<const FrozenGuard> guard_;
};

class GuardInput {
 public:
  // Reads longer than this many seconds are refused: readers loop in pieces.
  static constexpr std::uint64_t max_read_seconds = 10;

  GuardInput(core::transcript::guard::Recognition recognition, std::shared_ptr<const FrozenGuard> guard,
             core::JobId job, std::size_t source, std::optional<core::Uuid> operation, core::Engine engine)
      : recognition_(std::move(recognition)),
        guard_(std::move(guard)),
        job_(job),
        source_(source),
        operation_(operation),
        engine_(engine) {}

  // The job's live record; with `start`, a registered job becomes running.
  // UnknownSession for another session or one that is closing.
  core::Result<job_table::Live> live(Core& session, bool start) const;

  // `count` samples of the guarded audio from `start`: at most ten seconds per
  // read and never past length(), else InvalidRange. A cache that cannot be
  // read takes the track offline.
  core::Result<std::vector<float>> read(Core& session, std::uint64_t start, std::uint64_t count) const;

  // The recogniser is about to start. An input made through a group moves the
  // group's operation from Prepared to Recognizing (once: a later member finds
  // it Recognizing); an input without an operation has nothing to do.
  core::Result<void> recognition_started() const;

  // The frames a recogniser reads: the track's frames, or for whisper the kept
  // pieces laid end to end.
  core::Frames length() const { return recognition_.total; }
  const core::transcript::guard::Recognition& recognition() const { return recognition_; }
  const std::shared_ptr<const FrozenGuard>& guard() const { return guard_; }
  const core::JobId& job() const { return job_; }
  std::size_t source() const { return source_; }
  const std::optional<core::Uuid>& operation() const { return operation_; }
  core::Engine engine() const { return engine_; }

 private:
  core::transcript::guard::Recognition recognition_;
  std::shared_ptr<const FrozenGuard> guard_;
  core::JobId job_;
  std::size_t source_;
  std::optional<core::Uuid> operation_;
  core::Engine engine_;
};

}  // namespace dravenil::session::transcript::guard_input
