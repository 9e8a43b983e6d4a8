#pragma once

// The studio commands of an open session: applying switches (which starts a
// studio job), reading the studio state, the platform worker's calls into the
// current job's pass, cancelling, the export check, loudness measures for the
// badge, and retirement of the studio before close. Also the core's own studio
// steps: starting a job, reacting to changed tracks, resuming at open.

#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>

#include "dravenil-core/channels.h"
#include "dravenil-core/destination.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_settings.h"
#include "dravenil-core/studio_snapshot.h"
#include "processing/job.h"
#include "processing/pass.h"
#include "processing/runtime.h"

namespace dravenil::session {
class Core;
struct Open;
}  // namespace dravenil::session

namespace dravenil::session::processing {

// The job handle the interface gives out.
using StudioJob = std::shared_ptr<job::Work>;

using Channels = core::Channels;

// Why an export cannot use the studio's results for a track.
enum class ExportIssue : std::uint8_t { MissingResult, KeyMismatch, BalanceMismatch, CacheUnreadable };

// "MissingResult", "KeyMismatch", "BalanceMismatch" or "CacheUnreadable".
std::string_view issue_name(ExportIssue issue);

struct ExportCheck {
  struct Refused {
    core::TrackId track;
    ExportIssue issue = ExportIssue::MissingResult;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Running {
    friend bool operator==(const Running&, const Running&) = default;
  };
  std::variant<Refused, Ready, Running> value;
  friend bool operator==(const ExportCheck&, const ExportCheck&) = default;
};

// Applies the switches: a request id seen before answers its job when the
// switches match (RequestIdReused otherwise); the running job is cancelled and
// waited for; the switches are stored, levels work is dropped when it must be
// redone, and a new job starts. Publishes a fresh snapshot.
core::Result<StudioJob> apply(Core& core, const core::RequestId& request, const core::StudioSettings& switches,
                              std::uint64_t available_capacity);

// The studio part of a published snapshot: the store's projection over the
// session's tracks; the live job is added when a snapshot is read.
core::StudioSnapshot project(const Open& open);

// The studio state: the store's projection completed by the live job.
core::Result<core::StudioSnapshot> settings(Core& core);

// The pass of the current job for a worker call: UnknownSession while closing,
// UnknownJob without a current job, Cancelled for another or a cancelled job,
// InvalidRange when the job's pass does not carry `track`.
core::Result<std::shared_ptr<Pass>> pass(Core& core, const core::JobId& job, const core::TrackId& track);
core::Result<Pulled> pull(Core& core, const core::JobId& job, const core::TrackId& track);
core::Result<void> push(Core& core, const core::JobId& job, const core::TrackId& track, Block block);
core::Result<void> finish(Core& core, const core::JobId& job, const core::TrackId& track,
                          const StudioPassReport& report);
// Fails the pass, and remembers the failure as the job's while it is still current.
core::Result<void> fail(Core& core, const core::JobId& job, const core::TrackId& track,
                        core::StudioNativeFailure failure);

// Cancels the current job and waits for its end, when its generation is the
// given one; anything else succeeds without effect.
core::Result<void> cancel(Core& core, std::uint64_t generation);

core::Result<ExportCheck> export_check(Core& core);
// The same check for a caller that already holds the core lock.
ExportCheck export_check_within(Core& core, const Open& open);

// A loudness measure of the processed programme (stereo only) for the badge.
core::Result<std::shared_ptr<Measure>> measure(Core& core, const core::RequestId& request,
                                               const core::Destination& destination, Channels channels,
                                               std::uint64_t revision);

// Retirement: from begin_retirement on, apply and every job start answer
// UnknownSession; retire also cancels and waits for the current job and stops the
// studio's helpers.
void begin_retirement(Core& core);
void retire(Core& core);
bool is_retired(const Core& core);

// Under the core lock: a new current job over the session's tracks with the
// stored switches, on its own joinable thread "dravenil-studio". Unless
// `keep_monitor`, playback follows the processed audio again.
core::Result<StudioJob> start_job(Core& core, Open& open, bool keep_monitor);

// Under the core lock, after tracks were attached, claimed, abandoned or settled:
// levels work is redone, and a job starts unless one is still running.
core::Result<void> tracks_changed(Core& core, Open& open);

// At open: starts a job when processing is on and some track lacks its result.
core::Result<void> resume(Core& core);

// At open and create: lets the badge follow the session.
core::Result<void> start_badge(Core& core);

// What a job runs when the session was given no studio processing: with both
// switches off it clears the project's studio results; with either on it fails,
// as no processing is available.
core::Result<job::StudioOutcome> default_processing(const std::shared_ptr<Core>& core, job::Work& work);

}  // namespace dravenil::session::processing
