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

#include "dravenil-core/chapter_anchor.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/settings_change.h"
#include "dravenil-core/uuid.h"
#include "dravenil-session/chapters/commands.h"
#include "dravenil-session/edits/commands.h"
#include "dravenil-session/jobs/job_scope.h"
#include "dravenil-session/media/media_progress.h"
#include "dravenil-session/participants/commands.h"
#include "dravenil-session/transcript/reads.h"
#include "dravenil-session/transcript/restore_command.h"

namespace dravenil::core::transcript::view {
struct Changes;
struct TranscriptPage;
}  // namespace dravenil::core::transcript::view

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

  // True once the instance is on its way out (closing, studio retirement, or its
  // clean-up listing stopped): a new open of the package waits for its release.
  bool going_away() const;

  Core& core() const { return *core_; }
  const std::shared_ptr<Core>& shared_core() const { return core_; }

 private:
  explicit Session(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  std::shared_ptr<Core> core_;
};

}  // namespace dravenil::session
