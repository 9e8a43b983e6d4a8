#include "session/core.h"

#include <string>
#include <system_error>
#include <utility>

#include "dravenil-audio/build_control.h"
#include "dravenil-audio/transport/render_handle.h"
#include "dravenil-audio/transport/transport.h"
#include "dravenil-core/heap_retention.h"
#include "dravenil-core/try.h"
#include "session/transport_tracks.h"
#include "snapshot/project.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/epoch/rebuildable.h"
#include "transcript/epoch/refresh.h"
#include "transcript/merge_jobs.h"

namespace dravenil::session {

namespace {

std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical;
}

}  // namespace

LockedCore::~LockedCore() {
  if (lock_.owns_lock()) count_hold();
}

void LockedCore::count_hold() { core_->lock_hold.add(std::chrono::steady_clock::now() - held_since_); }

void LockedCore::unlock() {
  count_hold();
  lock_.unlock();
}

core::Result<void> LockedCore::relock() {
  lock_.lock();
  held_since_ = std::chrono::steady_clock::now();
  auto open = core_->usable(lock_);
  if (!open) {
    unlock();
    return std::unexpected(std::move(open.error()));
  }
  open_ = *open;
  return {};
}

core::Result<std::shared_ptr<Core>> Core::make(std::filesystem::path bundle, bool volume_is_local, bool ubiquitous,
                                               core::Uuid session_id, Open open) {
  // The engine's heap set-up, made once by the first project the process opens
  // or creates: every session builds its transcript views as large vectors that
  // should stay in the heap between revisions.
  static std::once_flag heap_set_up;
  std::call_once(heap_set_up, core::retain_heap_pages);
  // The transport is made first: a failure to make it fails the open or create.
  auto transport = audio::Transport::make();
  if (!transport) return std::unexpected(std::move(transport.error()));
  std::shared_ptr<audio::RenderHandle> render = transport->handle();
  open.transport.emplace(std::move(*transport));
  core::SessionSnapshot first = snapshot::project(session_id, open, ubiquitous, nullptr);
  std::shared_ptr<Core> made(
      new Core(std::move(bundle), volume_is_local, ubiquitous, session_id, std::move(first), std::move(open)));
  made->render_ = std::move(render);
  made->peaks_.publish(*made->open_, std::nullopt);
  return made;
}

Core::Core(std::filesystem::path bundle, bool volume_is_local, bool ubiquitous, core::Uuid session_id,
           core::SessionSnapshot first, Open open)
    : bundle_(std::move(bundle)),
      canonical_(canonical_or_given(bundle_)),
      session_id_(session_id),
      volume_is_local_(volume_is_local),
      ubiquitous_(ubiquitous),
      snapshots_(std::move(first)),
      open_(std::move(open)) {}

std::optional<Open>& Core::state(const std::unique_lock<std::mutex>&) { return open_; }

core::Result<Open*> Core::usable(const std::unique_lock<std::mutex>&) {
  if (!open_ || open_->offline) return std::unexpected(core::EngineError::UnknownSession{});
  return &*open_;
}

core::Result<LockedCore> Core::lock() {
  auto held = command();
  Open* open = DRAVENIL_TRY(usable(held));
  return LockedCore(*this, std::move(held), *open);
}

core::Result<LockedCore> Core::enter() {
  LockedCore locked = DRAVENIL_TRY(lock());
  absorb_faults(locked.open());
  return locked;
}

core::Result<void> Core::require_open() const {
  if (closing.load()) return std::unexpected(core::EngineError::UnknownSession{});
  return {};
}

core::SessionSnapshot Core::snapshot_now() const {
  // The three job tables are locked nested, in the lock order, so they are
  // read as of one moment; each is let go as soon as it has been read.
  auto jobs = shared_.jobs();
  auto detection = shared_.detection();
  auto alignment = shared_.alignment();
  core::SessionSnapshot now = snapshots_.load();
  transcript::snapshot::merge_jobs(now, *jobs);
  jobs.unlock();
  now.speaker_jobs = detection->shown();
  detection.unlock();
  now.alignment_jobs = alignment->shown();
  alignment.unlock();
  studio_.fill(now.studio);
  now.studio.preview.monitor_original = monitor_original.load();
  return now;
}

core::SessionSnapshot Core::reflect_with(Open& open, bool force, bool refresh) {
  // A track the transport could not read goes offline here, and playback must
  // then be reloaded without it.
  if (open.transport && open.tracks.absorb_faults(open.transport->faulted_tracks())) force = true;
  core::EditProjection projection = open.history.project(open.tracks.session_len());
  // A track whose audio the refresh could not read goes offline and the
  // refresh runs again without it; each round takes one track out, so the
  // rounds end.
  for (std::size_t round = 0;; ++round) {
    const auto outcome =
        transcript::refresh::refresh({shared_, shared_.epoch_slot(), nullptr}, open, projection, refresh);
    const auto* lost = std::get_if<transcript::refresh::TrackUnreadable>(&outcome);
    if (!lost || round >= open.tracks.size()) break;
    take_offline(open, lost->track);
    force = true;
    if (open.transport) (void)open.tracks.absorb_faults(open.transport->faulted_tracks());
    projection = open.history.project(open.tracks.session_len());
  }
  // Playback plays the speaker lanes of the published epoch; new lanes need a
  // new load even for an ordinary command.
  const std::shared_ptr<const transcript::epoch::EpochView> view = shared_.epoch();
  if (!open.lanes_key || *open.lanes_key != view->lane_key()) force = true;
  const bool reload = force && open.transport && open.rate;
  // The studio preview's gain is the only master gain there is; without a
  // preview a reload draws heard waveforms at unit gain.
  peaks_.publish(open, reload ? std::nullopt : peaks_.master());
  // Playback is reloaded only for a forced change: ordinary commands leave the
  // programme as it plays. Nothing plays before the first track fixes the rate.
  if (reload) {
    transport::Loaded loaded = transport::tracks(open, *view, bundle_, studio_.cache_users());
    for (const core::TrackId& track : loaded.unopened) take_offline(open, track);
    open.lanes_key = view->lane_key();
    open.transport->load(projection.playlist, open.rate->value, std::move(loaded.tracks), monitor_original.load());
    transport_loads.fetch_add(1);
  }
  snapshots_.store(snapshot::project(session_id_, open, ubiquitous_, &projection));
  return snapshot_now();
}

void Core::publish(Open& open) {
  auto projected = snapshot::project(session_id_, open, ubiquitous_, nullptr);
  peaks_.publish(open, peaks_.master());
  snapshots_.store(std::move(projected));
}

void Core::absorb_faults(Open& open) {
  // The transport reports the tracks whose cache failed during playback.
  if (!open.transport) return;
  if (open.tracks.absorb_faults(open.transport->faulted_tracks())) (void)reflect_with(open, true, false);
}

void Core::take_offline(Open& open, const core::TrackId& track_id) {
  Track* track = open.tracks.find(track_id);
  if (track && track->is_ready()) {
    track->take_offline(core::EngineError(core::EngineError::CacheUnreadable{track_id}).message());
  }
  // Playback stops whenever a cache fails, whether or not the track was ready.
  if (open.transport) open.transport->pause();
}

core::Result<Checkpoint> Core::checkpoint(Open& open, transcript::RequestKind kind, const core::RequestId& id) {
  absorb_faults(open);
  auto stored = db::requests::find_request(open.db.conn(), id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (*stored) {
    if ((*stored)->kind != core::to_name(kind)) return std::unexpected(core::EngineError::RequestIdReused{id});
    return Checkpoint{std::move(**stored)};
  }
  for (const auto& track : open.tracks) {
    if (!track.is_ready()) return std::unexpected(core::EngineError::TrackNotReady{track.id()});
  }
  // Derived transcript state still awaits its background rebuild.
  if (open.transcripts.busy()) return std::unexpected(core::EngineError::SessionBusy{});
  return Checkpoint{Proceed{}};
}

core::Result<void> Core::schedule_transcript_rebuild() {
  static constexpr std::string_view job = "dravenil-transcript-rebuild";
  auto control = std::make_shared<audio::BuildControl>();
  jobs_.register_control(control);
  return jobs_.spawn(std::string(job), [core = shared_from_this(), control]() {
    core->before_build(job);
    // Pauses are derived only over a settled membership.
    if (transcript::rebuildable::run_membership(*core, *control)) {
      (void)transcript::rebuildable::run_pauses(*core, *control);
    }
  });
}

void Core::set_build_gate(BuildGate gate) {
  std::lock_guard held(gate_mutex_);
  build_gate_ = std::move(gate);
}

void Core::before_build(std::string_view job) {
  BuildGate gate;
  {
    std::lock_guard held(gate_mutex_);
    gate = build_gate_;
  }
  // Called outside the gate's mutex: a gate that holds its job must not hold
  // up another job's pass or a test replacing the gate.
  if (gate) gate(job);
}

}  // namespace dravenil::session
