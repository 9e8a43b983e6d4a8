#pragma once

// One open project. The engine interface holds Session handles and calls one
// method per session command; behind the handle lies the Core, shared with the
// project's job threads. Dropping the last handle closes the project (the
// result is ignored); the Core lives on until the last job lets go of it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dravenil-audio/play_range.h"
#include "dravenil-audio/transport_state.h"
#include "dravenil-core/alignment_job.h"
#include "dravenil-core/alignment_words.h"
#include "dravenil-core/chapter_anchor.h"
#include "dravenil-core/chapter_plan.h"
#include "dravenil-core/companion_records.h"
#include "dravenil-core/companion_settings.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/export_settings.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/peaks_answer.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/settings_change.h"
#include "dravenil-core/speaker_job.h"
#include "dravenil-core/uuid.h"
#include "dravenil-session/chapters/commands.h"
#include "dravenil-session/edits/commands.h"
#include "dravenil-session/edits/cursor.h"
#include "dravenil-session/jobs/job_scope.h"
#include "dravenil-session/media/media_progress.h"
#include "dravenil-session/participants/commands.h"
#include "dravenil-session/render/timeline_plan.h"
#include "dravenil-session/speakers/commands.h"
#include "dravenil-session/transcript/alignment_commands.h"
#include "dravenil-session/transcript/begin_command.h"
#include "dravenil-session/transcript/clean_up_listing.h"
#include "dravenil-session/transcript/cut_batch.h"
#include "dravenil-session/transcript/find_commands.h"
#include "dravenil-session/transcript/overlay_commands.h"
#include "dravenil-session/transcript/reads.h"
#include "dravenil-session/transcript/restore_command.h"

namespace dravenil::core {
struct ExportSnapshot;
}

namespace dravenil::core::transcript::view {
struct Changes;
struct Orphan;
struct TranscriptPage;
}  // namespace dravenil::core::transcript::view

namespace dravenil::session::render {
struct RenderInputs;
}

namespace dravenil::session::transcript::guard_input {
class FrozenGuard;
class GuardInput;
}  // namespace dravenil::session::transcript::guard_input
namespace dravenil::intelligence::job {
struct WhisperJobRequest;
}
namespace dravenil::intelligence::models {
class ModelUse;
}
namespace dravenil::session::transcript::store {
struct StagedTranscript;
}
namespace dravenil::session::jobs {
class StagedReceiver;
}

namespace dravenil::session {

class Core;
class Session;

// What the application tells the engine about a package's volume at open.
struct OpenFacts {
  // "<maker>/<engine>": two non-blank parts joined by a slash.
  std::optional<std::string> studio_engine_identity;
  // Files of the package whose data is not on this machine (cloud placeholders).
  std::set<std::filesystem::path> dataless;
  // Free space of the volume in bytes.
  std::optional<std::uint64_t> available_capacity;
  bool volume_is_local = true;
  bool ubiquitous = false;
};

struct OpenedSession {
  std::shared_ptr<Session> session;
  core::SessionSnapshot snapshot;
};

struct CloseReport {
  // The final checkpoint could not empty the write-ahead log (it was busy).
  bool wal_kept = false;
  // Close had begun before this call; nothing was done.
  bool already_closed = false;
  friend bool operator==(const CloseReport&, const CloseReport&) = default;
};

// What the application knows of a package's volume when it creates a project
// or changes one that is not open.
struct BundleFacts {
  bool volume_is_local = true;
  bool ubiquitous = false;
};

class Session {
 public:
  static std::shared_ptr<Session> make(std::shared_ptr<Core> core);

  // Opens the project package at `package`, or hands back the instance of it
  // already open in this process.
  static core::Result<OpenedSession> open(const std::filesystem::path& package, const OpenFacts& facts);

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // True until close begins.
  bool is_open() const;
  // The latest snapshot, without waiting for a command in progress;
  // UnknownSession once close has begun.
  core::Result<core::SessionSnapshot> snapshot() const;
  // Blocks until no job of the project runs.
  void wait_for_jobs();
  // Starts a background job of the project on a thread named `name`: its
  // control joins the session's list (so close cancels it) and `body` receives
  // the scope over the core and that control. UnknownSession once close has
  // begun (the body is released unrun); otherwise what Jobs::spawn answers.
  using JobBody = std::move_only_function<void(jobs::JobScope)>;
  core::Result<void> spawn_job(std::string name, std::shared_ptr<audio::BuildControl> control, JobBody body);
  // Closes the project: later commands answer UnknownSession, jobs are cancelled
  // and joined, the database is closed, the package lock and registry entry go.
  core::Result<CloseReport> close();

  // Imports a media file as a new track (or finds the track holding the same
  // content): copies it into media/, records it, and answers once the track
  // exists; its cache is built afterwards, followed with progress(). A repeated
  // request id answers with the same track. `available` is the free space of
  // the package's volume in bytes.
  core::Result<core::TrackId> import(const core::RequestId& request, const std::filesystem::path& source,
                                     std::uint64_t available);
  // The same for a file of an add-files transcription operation.
  core::Result<core::TrackId> import_for_operation(const core::RequestId& request, const std::filesystem::path& source,
                                                   std::uint64_t available, std::optional<core::Uuid> operation);
  // Where the track's import or cache rebuild stands.
  core::Result<media::MediaProgress> progress(const core::TrackId& track) const;
  // Ask the import of the track (once claimed), or of the request, to stop.
  core::Result<void> cancel_import(const core::TrackId& track);
  core::Result<void> cancel_import_request(const core::RequestId& request);

  // Places a new cut, moves an active cut's edges or fade, or takes an active
  // cut away (see edits/commands.h for the checks and their errors).
  core::Result<edits::EditOutcome> cut(const edits::CutCommand& command);
  core::Result<edits::EditOutcome> nudge(const edits::NudgeCommand& command);
  core::Result<edits::RemoveOutcome> remove(const core::RequestId& request_id, const core::CutId& cut_id);
  // Brings back the words of a cut: every active cut of its run is removed in
  // one batch under the request id (see transcript/restore_command.h).
  core::Result<transcript::restore::RestoreOutcome> restore(const core::RequestId& request_id,
                                                            const core::CutId& cut_id);

  // Render plans and export settings. An export compiles render inputs (the
  // edited programme, each track's audio and the export snapshot) under the
  // core lock; the measure job holds them as a plan (Core::hold_plan) that
  // later edits leave alone, read by `plan` and the companion reads, until
  // `release_plan`. compile_timeline_within holds an export snapshot alone, for
  // companion files without audio; a repeated request id answers the same plan.
  core::Result<std::shared_ptr<const render::RenderInputs>> render_inputs();
  core::Result<std::shared_ptr<const render::RenderInputs>> plan(const core::PlanId& id);
  core::Result<void> release_plan(const core::PlanId& id);
  core::Result<render::TimelinePlan> compile_timeline_within(const core::RequestId& request_id);
  // The settings write only a change; invalid export settings are refused
  // before anything is compared. The companion reads check that `basis` is
  // the one held with the plan (PlanBasisMismatch otherwise).
  core::Result<core::ExportSettings> export_settings();
  core::Result<void> set_export_settings(const core::ExportSettings& settings);
  core::Result<core::CompanionSettings> companion_settings();
  core::Result<void> set_companion_settings(const core::CompanionSettings& settings);
  core::Result<std::shared_ptr<const core::ExportSnapshot>> companion_snapshot(const core::PlanId& plan,
                                                                               const core::PlanBasis& basis);
  core::Result<core::ChapterPlan> companion_chapters(const core::PlanId& plan, const core::PlanBasis& basis);
  // Records the companion files an export wrote from the plan's snapshot; the
  // same request id again keeps the records of its first call.
  core::Result<void> record_companions(const core::RequestId& request_id, std::uint64_t written_at,
                                       const std::vector<std::string>& files, const core::PlanId& plan,
                                       const core::PlanBasis& basis);

  // Project life: creating, renaming, undo and redo, workspace membership.
  // Creates the package at `package` (its parent must exist, nothing may be
  // there) holding a new, empty project titled `title`, and opens it. A failed
  // create leaves no package behind.
  static core::Result<std::shared_ptr<Session>> create(const std::filesystem::path& package, std::string_view title,
                                                       const BundleFacts& facts);
  // The same, with the studio engine serving the session ("<maker>/<engine>")
  // and the free space of the volume in bytes.
  static core::Result<std::shared_ptr<Session>> create_with_studio(const std::filesystem::path& package,
                                                                   std::string_view title, const BundleFacts& facts,
                                                                   std::string_view studio_engine_identity,
                                                                   std::uint64_t available_capacity);
  // Stores a new title (white space normalised) and answers the snapshot
  // showing it; the package folder keeps its name.
  core::Result<core::SessionSnapshot> rename(std::string_view title);
  // Stores a new title in a package that no session has open, under its
  // package lock; answers the title as stored.
  static core::Result<std::string> rename_closed(const std::filesystem::path& package, const BundleFacts& facts,
                                                 std::string_view title);
  // Move the edit history's cursor back or forward over one whole batch (see
  // edits/cursor.h).
  core::Result<edits::CursorOutcome> undo();
  core::Result<edits::CursorOutcome> redo();
  // The workspace the project belongs to, and joining or leaving it (none)
  // under a request id; a repeated request id changes nothing.
  core::Result<std::optional<core::WorkspaceToken>> workspace();
  core::Result<void> set_workspace(const core::RequestId& request_id, const std::optional<core::WorkspaceToken>& token);
  // The same for a package that no session of this process has open: written
  // under the package lock without opening a session; an older project is
  // migrated on the way.
  static core::Result<void> set_closed_workspace(const std::filesystem::path& package, const BundleFacts& facts,
                                                 const core::RequestId& request_id,
                                                 const std::optional<core::WorkspaceToken>& token);

  // Playback. Each takes the core lock and answers UnknownSession for a closed
  // session or one without a transport; none writes the project. Play, pause,
  // seek, range play and position first fold the tracks the transport found
  // unreadable into the snapshot; seek and an accepted range republish it.
  core::Result<void> play();
  core::Result<void> pause();
  core::Result<void> seek(std::uint64_t position);
  core::Result<void> play_range(std::uint64_t start, std::uint64_t end, std::uint64_t gap, const audio::RangeAt& at);
  core::Result<std::optional<audio::RangeRest>> range_rest(std::uint64_t behind);
  core::Result<audio::Position> position();
  core::Result<std::uint64_t> mask_bytes();
  core::Result<audio::SwapStats> swap_stats();
  // The platform's output engine started or stopped, and its overload count.
  core::Result<void> engine_started();
  core::Result<void> engine_stopped();
  core::Result<void> set_xrun_count(std::uint64_t total);
  // Listen to the original, unprocessed audio. Only takes effect while studio
  // processing is on, and not while a studio job that cleared it still runs;
  // a change reloads playback and publishes a snapshot. Exports never follow it.
  core::Result<void> monitor_original(bool original);
  // Waveform bins of `track` at `level` (8 to 16) for bins [start, end), as
  // heard or from the track's own pyramid; own while listening to the
  // original. Takes no core lock, so a long command never holds it up.
  core::Result<core::PeaksAnswer> peaks_level(const core::TrackId& track, std::uint32_t level, std::uint64_t start,
                                              std::uint64_t end, core::PeaksSource source) const;

  // Participants, chapters, transcript reads and transcript settings.
  // Participant commands (participants/commands.h): a name is trimmed and
  // must not be empty (InvalidRange); a colour is kept as given.
  core::Result<participants::ParticipantCreated> create_participant(const core::RequestId& request,
                                                                    std::string_view name, std::string_view colour);
  core::Result<core::SessionSnapshot> rename_participant(const core::RequestId& request,
                                                         const core::ParticipantId& participant, std::string_view name);
  core::Result<core::SessionSnapshot> recolour_participant(const core::RequestId& request,
                                                           const core::ParticipantId& participant,
                                                           std::string_view colour);
  // Without a participant the track is left unassigned.
  core::Result<core::SessionSnapshot> assign_track(const core::RequestId& request, const core::TrackId& track,
                                                   const std::optional<core::ParticipantId>& participant);
  // Moves every word, binding and track of `from` to `into`, and retires `from`.
  core::Result<core::SessionSnapshot> merge_participants(const core::RequestId& request,
                                                         const core::ParticipantId& from,
                                                         const core::ParticipantId& into);
  // Retires a participant no track is assigned to (else ParticipantInUse);
  // its words then name nobody.
  core::Result<core::SessionSnapshot> delete_participant(const core::RequestId& request,
                                                         const core::ParticipantId& participant);
  // Chapter commands (chapters/commands.h). Without a title an added chapter
  // is called "Chapter n" by its place among the others.
  core::Result<chapters::ChapterAdded> add_chapter(const core::RequestId& request, const core::ChapterAnchor& anchor,
                                                   const std::optional<std::string_view>& title);
  core::Result<core::SessionSnapshot> rename_chapter(const core::RequestId& request, core::EditId chapter,
                                                     std::string_view title);
  core::Result<core::SessionSnapshot> move_chapter(const core::RequestId& request, core::EditId chapter,
                                                   const core::ChapterAnchor& anchor);
  core::Result<core::SessionSnapshot> remove_chapter(const core::RequestId& request, core::EditId chapter);
  // Reads of the published transcript epoch, taking no core lock
  // (transcript/reads.h); UnknownSession once close has begun. A frame the
  // timeline cannot map maps to nothing.
  core::Result<core::transcript::view::TranscriptPage> view(core::Frames from, core::Frames to, bool include_cut) const;
  core::Result<core::transcript::view::Changes> changes(core::Revision since) const;
  core::Result<transcript::LanesView> lanes() const;
  core::Result<std::optional<core::Frames>> to_output(core::Frames source) const;
  core::Result<std::vector<std::optional<core::Frames>>> to_output_many(std::span<const core::Frames> sources) const;
  core::Result<std::optional<core::Frames>> to_source(core::Frames output) const;
  core::Result<transcript::TranscriptDiagnostics> transcript_diagnostics() const;
  // Changes the pause and transcription settings: with a session rate the
  // durations are checked (InvalidSetting "natural_gap" or "long_pause") and
  // stored; without one a change naming a duration is refused.
  core::Result<core::SessionSnapshot> settings(const core::RequestId& request, const core::SettingsChange& change);

  // Speaker detection (speakers/commands.h). Begin and publish store their
  // results under their request ids; the job controls take only the detection
  // table's lock. A job that ended answers Cancelled when it was cancelled and
  // JobEnded otherwise.
  core::Result<speakers::SpeakerBeginOutcome> begin_speaker_detection(const core::RequestId& request,
                                                                      const core::TrackId& track);
  core::Result<speakers::SpeakerJobSource> speaker_job_source(const core::JobId& job) const;
  // Exactly `length` mono samples of the job's track from `start`; zeros past
  // the cache or the programme's end.
  core::Result<std::vector<float>> read_for_speaker_job(const core::JobId& job, std::uint64_t start,
                                                        std::uint64_t length) const;
  // Cells must arrive in order, at most 4096 at a time, within the track.
  core::Result<void> append_speaker_activity(const core::JobId& job, std::uint64_t first_cell,
                                             std::span<const std::uint8_t> masks);
  core::Result<float> speaker_progress(const core::JobId& job) const;
  // IncompleteActivity before every cell arrived; StaleSource (the job fails)
  // when the track's audio changed since the begin.
  core::Result<speakers::SpeakerPublishOutcome> publish_speakers(const core::JobId& job,
                                                                 const core::RequestId& request);
  // stale_source is the engine's own verdict: InvalidRange.
  core::Result<void> fail_speaker_detection(const core::JobId& job, core::SpeakerFailureCode code);
  core::Result<void> cancel_speaker_detection(const core::JobId& job);

  // Forced alignment (transcript/alignment_commands.h). A job that ended
  // answers Cancelled when it was cancelled and JobEnded otherwise.
  // Begin: UnknownProfile for any aligner but the one this engine speaks;
  // AlignmentNotApplicable without a stored transcript; AlignmentInProgress
  // beside a whole-track job; InvalidRange for an empty window.
  core::Result<core::JobId> begin_alignment(const core::RequestId& request, const core::TrackId& track,
                                            const core::AlignmentKind& kind, std::string_view profile);
  // The words to align, fixed by the first call.
  core::Result<core::AlignmentWords> alignment_words(const core::JobId& job) const;
  // One verdict per candidate; indices strictly increasing.
  core::Result<std::vector<bool>> screen_alignment(const core::JobId& job,
                                                   std::span<const transcript::ScreenWord> words) const;
  core::Result<transcript::AlignmentJobSource> alignment_job_source(const core::JobId& job) const;
  // Exactly `length` samples within the job's range; the read is its progress.
  core::Result<std::vector<float>> read_for_alignment_job(const core::JobId& job, std::uint64_t start,
                                                          std::uint64_t length) const;
  core::Result<float> alignment_progress(const core::JobId& job) const;
  // Stores the aligned words as a pass (a whole-track pass replaces the
  // transcript's others); StaleSource, writing nothing, when the track's
  // media or transcript changed since the begin.
  core::Result<core::AlignmentOutcome> store_alignment(const core::JobId& job, const core::RequestId& request,
                                                       core::ComputeUnits units, std::span<const core::RawWord> words);
  // A whole-track failure is stored as a failed pass; a window's is not.
  core::Result<void> fail_alignment(const core::JobId& job, core::AlignmentFailure failure);
  core::Result<void> cancel_alignment(const core::JobId& job);

  // True once the instance is on its way out (closing, studio retirement, or its
  // clean-up listing stopped): a new open of the package waits for its release.
  bool going_away() const;

  Core& core() const { return *core_; }
  const std::shared_ptr<Core>& shared_core() const { return core_; }

  // Cut batches (transcript/cut_batch.h): cutting the selected references,
  // and stripping the ticked rows of a clean-up listing built at `epoch`
  // once every review-marked row is among `reviewed`.
  core::Result<transcript::cut_batch::BatchOutcome> cut_tokens(const transcript::cut_batch::CutTokensCommand& command);
  core::Result<transcript::cut_batch::BatchOutcome> clean_up(const transcript::cut_batch::CutTokensCommand& command,
                                                             std::uint64_t epoch,
                                                             const std::vector<core::ViewRef>& reviewed);

  // Guarded transcription input (transcript/guard_input.h).
  // The frozen tracks of a project of two or more tracks; none with fewer,
  // which ordinary transcription serves.
  core::Result<std::optional<std::shared_ptr<const transcript::guard_input::FrozenGuard>>> freeze_guard();
  // The system recogniser's read of its guarded input: `job` must be the
  // input's job, `track` the input's track and the input an apple one, else
  // UnknownJob.
  core::Result<std::vector<float>> read_guarded_apple(const transcript::guard_input::GuardInput& input,
                                                      const core::JobId& job, const core::TrackId& track,
                                                      std::uint64_t start, std::uint64_t count);

  // Transcript overlay commands (transcript/overlay_commands.h).
  core::Result<transcript::OverlayOutcome> correct(const core::RequestId& request, core::Revision expected,
                                                   const core::TokenRef& token, std::string_view text);
  core::Result<transcript::InsertOutcome> insert(const transcript::InsertCommand& command);
  // Only an inserted word can be deleted this way (InvalidRange otherwise).
  core::Result<transcript::OverlayOutcome> delete_inserted(const core::RequestId& request, core::Revision expected,
                                                           const core::TokenRef& token);
  core::Result<transcript::OverlayOutcome> assign_speaker(const transcript::AssignSpeakerCommand& command);
  core::Result<transcript::OverlayOutcome> dismiss_sound(const core::RequestId& request, core::Revision expected,
                                                         const core::SoundRef& sound);
  // Overlay edits whose words are gone after a re-transcription, but those
  // the user dismissed; dismissing one is stored under its request id.
  core::Result<std::vector<core::transcript::view::Orphan>> orphans();
  core::Result<core::SessionSnapshot> dismiss_orphan(const core::RequestId& request, core::EditId edit);
  // The track with the most energy over [start, end) (its first 30 seconds),
  // among the tracks that can be read; none when no track can. Takes no core
  // lock.
  core::Result<std::optional<core::TrackId>> loudest_track(std::uint64_t start, std::uint64_t end) const;

  // Find and replace-all (transcript/find_commands.h). Find reads the
  // published view without the core lock: a revision above it is
  // InvalidRange, one below StaleToken.
  core::Result<transcript::FindResult> find(core::Revision expected, std::string_view query,
                                            const transcript::FindOptions& options,
                                            const std::optional<transcript::FindSpan>& span,
                                            const std::optional<transcript::FindFrom>& from) const;
  core::Result<transcript::ReplaceAllOutcome> replace_all(const transcript::ReplaceAllCommand& command);

  // Transcription jobs (transcript/begin_command.h). The job ports (reads,
  // progress, store, fail, cancel) answer UnknownSession once close has begun
  // and never wait for a command.
  // Registers a transcription job for one track under the request id; a
  // repeated id answers the first job again, marked as a repetition.
  core::Result<transcript::BeginOutcome> begin(const transcript::BeginCommand& command);
  core::Result<std::vector<float>> read_for_job(const core::JobId& job, const core::TrackId& track, std::uint64_t start,
                                                std::uint64_t count);
  core::Result<void> job_progress(const core::JobId& job, float fraction);
  // The platform recogniser's words for its job; storing again answers the
  // transcript stored first.
  core::Result<transcript::StoreOutcome> store_transcript(const core::JobId& job, std::optional<std::string> model,
                                                          std::span<const core::transcript::words::EngineWord> words);
  // The platform's end of its job (a whisper job's is refused: UnknownJob).
  core::Result<void> fail_job(const core::JobId& job, const core::TranscriptionFailure& failure);
  // Ends a job whose worker could not start; a cancelled job is no error.
  core::Result<void> end_job_failed(const core::JobId& job, const core::TranscriptionFailure& failure);
  core::Result<void> cancel_job(const core::JobId& job);
  // Starts the worker thread of a live transcription job under the job
  // registry; `work` receives the job's scope. When the work returns and the
  // work is released, a job it left live ends failed (engine_error).
  using TranscriptionWork = std::move_only_function<void(jobs::JobScope)>;
  core::Result<void> spawn_transcription_worker(const core::JobId& job, std::string name, TranscriptionWork work);
  // Queues the job on the model slot (on this thread, so jobs take the slot in
  // the order they were started) and starts its "dravenil-whisper-job" thread.
  core::Result<void> spawn_whisper_job(intelligence::job::WhisperJobRequest request,
                                       intelligence::models::ModelUse use);
  // Begins a whisper transcription and starts its job: `use` is the model the
  // caller took into use (none when it found no usable model, which begin
  // refuses). A repeated request starts nothing; a job that cannot start is
  // ended failed (engine_error) and the answer still carries the snapshot.
  core::Result<transcript::BeginOutcome> begin_whisper(transcript::BeginCommand command,
                                                       std::optional<intelligence::models::ModelUse> use);

  // Staging guarded recognition results (transcript/staged_transcript.h):
  // nothing is written; the transcription group commits them later.
  // The system recogniser's words for its guarded input: `job` must be the
  // input's job and an apple one (UnknownJob), bound to the input and not yet
  // staged (InvalidRange).
  core::Result<transcript::store::StagedTranscript> stage_guarded_apple(
      const transcript::guard_input::GuardInput& input, const core::JobId& job, std::optional<std::string> model,
      std::span<const core::transcript::words::EngineWord> words);
  // A probe's staged transcript is never installed: it is dropped (its job
  // cancelled) and the answer is InvalidRange.
  core::Result<void> install_staged_probe(transcript::store::StagedTranscript staged);
  // Queues the guarded job on the model slot and starts its
  // "dravenil-whisper-job" thread, which reads the input, recognises it and
  // sends the staged transcript (or the error that stopped it) to the
  // receiver, once. The caller blocks on the receiver for the result.
  core::Result<jobs::StagedReceiver> spawn_guarded_whisper_job(
      intelligence::job::WhisperJobRequest request, intelligence::models::ModelUse use,
      std::shared_ptr<const transcript::guard_input::GuardInput> input);
  core::Result<jobs::StagedReceiver> spawn_guarded_whisper_job(intelligence::job::WhisperJobRequest request,
                                                               intelligence::models::ModelUse use,
                                                               transcript::guard_input::GuardInput input);

  // Clean-up listing (transcript/clean_up_listing.h). Built on the published
  // view without the core lock; `included` holds the user's ticks (none: the
  // rows that need no review are ticked). Once stopped (as the session
  // closes) every listing ends with ListingStopped.
  core::Result<transcript::CleanUpCandidates> clean_up_candidates(
      const std::optional<std::vector<core::ViewRef>>& included);
  void stop_listing();
  transcript::ListingDiagnostics listing_diagnostics() const;

  // Pending alignment (transcript/alignment_commands.h): the windows still to
  // align, for the given references that are unchanged since `expected` (all
  // waiting words without them). Reads the published view without the core
  // lock; InvalidRange without a rate or for a revision above the view's.
  core::Result<std::vector<transcript::AlignmentWindow>> pending_alignment(
      core::Revision expected, const std::optional<std::vector<core::ViewRef>>& refs);

 private:
  explicit Session(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  std::shared_ptr<Core> core_;
};

}  // namespace dravenil::session
