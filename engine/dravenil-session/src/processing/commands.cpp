#include "processing/commands.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/try.h"
#include "jobs/jobs.h"
#include "processing/store.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/requests.h"

namespace dravenil::session::processing {

namespace {

std::vector<core::TrackId> track_ids(const Open& open) {
  std::vector<core::TrackId> ids;
  ids.reserve(open.tracks.size());
  for (const Track& track : open.tracks) ids.push_back(track.id());
  return ids;
}

std::optional<core::ContentHash> lane_partition(const Open& open) {
  if (!open.lanes_key) return std::nullopt;
  return core::ContentHash(*open.lanes_key);
}

// The stopped outcome: tracks already published, and tracks left with a pending
// processed record of this job.
job::StudioOutcome stopped(const Open* open, const job::Work& work) {
  job::StudioOutcome::Stopped outcome;
  for (const auto& [track, state] : work.progress())
    if (std::holds_alternative<core::StudioTrackState::Published>(state.value)) outcome.published.push_back(track);
  if (open != nullptr) {
    for (const core::StudioRecord& record : open->studio_store.records) {
      if (record.stage == core::StudioStage::processed && record.state == core::StudioCacheState::pending &&
          record.job_generation == work.generation())
        outcome.pending.push_back(record.track_id);
    }
  }
  return job::StudioOutcome{std::move(outcome)};
}

bool ended_by_stop(const core::Result<job::StudioOutcome>& outcome) {
  if (outcome) return false;
  return outcome.error().is<core::EngineError::Cancelled>() || outcome.error().is<core::EngineError::UnknownSession>();
}

// The body of the job thread: the processing, then the job is settled under the
// core lock and, while the project is open, the change is published.
void run_job(const std::shared_ptr<Core>& core, const std::shared_ptr<job::Work>& work) {
  core::Result<job::StudioOutcome> outcome = std::unexpected(core::EngineError::Cancelled{});
  try {
    const Processing processing = core->studio().processing();
    outcome = processing ? processing(core, *work) : default_processing(core, *work);
  } catch (const std::exception& error) {
    outcome = std::unexpected(core::EngineError::RenderFailed{error.what()});
  }
  auto lock = core->command();
  Open* open = core->usable(lock).value_or(nullptr);
  if (ended_by_stop(outcome)) outcome = stopped(open, *work);
  work->settle(std::move(outcome));
  if (open != nullptr) core->publish(*open);
}

bool every_track_processed(const Open& open) {
  for (const Track& track : open.tracks)
    if (store::effective_record(open.studio_store.records, track.id()) == nullptr) return false;
  return true;
}

}  // namespace

core::Result<StudioJob> start_job(Core& core, Open& open, bool keep_monitor) {
  if (core.studio_retiring.load()) return std::unexpected(core::EngineError::UnknownSession{});
  if (!keep_monitor) core.monitor_original.store(false);
  Runtime& runtime = core.studio();
  const auto ids = track_ids(open);
  auto work = job::Work::make(runtime.next_generation(), keep_monitor, open.studio_store.switches, ids);
  runtime.make_current(work);
  core.jobs().register_control(work->control());
  auto thread = core.jobs().spawn_joinable("dravenil-studio",
                                           [shared = core.shared_from_this(), work] { run_job(shared, work); });
  if (!thread) {
    // Never run: settle it, so that nobody waits for a thread that does not exist.
    work->settle(std::unexpected(thread.error()));
    return std::unexpected(std::move(thread.error()));
  }
  work->keep_thread(std::move(*thread));
  return work;
}

core::Result<StudioJob> apply(Core& core, const core::RequestId& request, const core::StudioSettings& switches,
                              std::uint64_t available_capacity) {
  Runtime& runtime = core.studio();
  std::lock_guard applying(runtime.apply_lock());
  if (core.studio_retiring.load()) return std::unexpected(core::EngineError::UnknownSession{});

  // The runtime remembers what it applied; the same switches answer with their job.
  const auto replay = [&](LockedCore&, const core::RequestId& id) -> core::Result<std::optional<StudioJob>> {
    auto known = runtime.applied(id);
    if (!known) return std::nullopt;
    if (known->switches == switches) return known->job;
    return std::unexpected(core::EngineError::RequestIdReused{id});
  };
  const auto body = [&](LockedCore& locked) -> core::Result<StudioJob> {
    // The running job ends before the switches change under it; no core lock
    // is held while it winds down, since its last step takes that lock.
    locked.unlock();
    if (StudioJob running = runtime.current()) {
      running->cancel();
      (void)running->wait();
    }
    DRAVENIL_TRY(locked.relock());
    Open& open = locked.open();
    DRAVENIL_TRY(transcript::requests::require_unused_by_edits(open.db.conn(), open.history, request));

    store::Store& store = open.studio_store;
    if (switches.any_on() && !store.engine_identity) {
      return std::unexpected(core::EngineError::EngineUnavailable{
          core::Engine::apple, core::EngineUnavailableCode::unsupported_on_this_mac});
    }
    const core::StudioSettings previous = store.switches;
    DRAVENIL_TRY(store::commit(store, open.db, store.records, switches));
    store.available_capacity = available_capacity;

    // Levelled audio depends on what was cleaned and how much: only a change of
    // nothing but the capacity keeps it.
    const bool levels_kept = previous.levels_on && switches.cleanup_on == previous.cleanup_on &&
                             switches.cleanup_amount == previous.cleanup_amount;
    if (switches.levels_on && !levels_kept) DRAVENIL_TRY(store::drop_effective(store, open.db, runtime.retirement()));

    StudioJob started = DRAVENIL_TRY(start_job(core, open, false));
    runtime.remember(request, Runtime::Applied{switches, started});
    return started;
  };
  // The switches change neither the edits nor the tracks: the change is only
  // republished, and the transport's faults wait for the next edit.
  auto answer = DRAVENIL_TRY(
      run_command<StudioJob>(core, request, replay, body, Steps{.absorb_faults = false, .publish_only = true}));
  return std::move(answer.outcome);
}

core::StudioSnapshot project(const Open& open) {
  const auto ids = track_ids(open);
  return store::projection(open.studio_store, ids, lane_partition(open));
}

core::Result<core::StudioSnapshot> settings(Core& core) {
  LockedCore locked = DRAVENIL_TRY(core.lock());
  core::StudioSnapshot studio = project(locked.open());
  core.studio().fill(studio);
  studio.preview.monitor_original = core.monitor_original.load();
  return studio;
}

core::Result<std::shared_ptr<Pass>> pass(Core& core, const core::JobId& job, const core::TrackId& track) {
  if (core.closing.load()) return std::unexpected(core::EngineError::UnknownSession{});
  StudioJob current = core.studio().current();
  if (!current) return std::unexpected(core::EngineError::UnknownJob{});
  if (current->id() != job || current->is_cancelled()) return std::unexpected(core::EngineError::Cancelled{});
  auto found = current->pass_for(track);
  if (!found) return std::unexpected(core::EngineError::InvalidRange{});
  return found;
}

core::Result<Pulled> pull(Core& core, const core::JobId& job, const core::TrackId& track) {
  auto found = pass(core, job, track);
  if (!found) return std::unexpected(std::move(found.error()));
  return (*found)->pull();
}

core::Result<void> push(Core& core, const core::JobId& job, const core::TrackId& track, Block block) {
  auto found = pass(core, job, track);
  if (!found) return std::unexpected(std::move(found.error()));
  return (*found)->push(std::move(block));
}

core::Result<void> finish(Core& core, const core::JobId& job, const core::TrackId& track,
                          const StudioPassReport& report) {
  auto found = pass(core, job, track);
  if (!found) return std::unexpected(std::move(found.error()));
  return (*found)->finish(report);
}

core::Result<void> fail(Core& core, const core::JobId& job, const core::TrackId& track,
                        core::StudioNativeFailure failure) {
  auto found = pass(core, job, track);
  if (!found) return std::unexpected(std::move(found.error()));
  if (auto failed = (*found)->fail(failure); !failed) return failed;
  if (StudioJob current = core.studio().current(); current && current->id() == job)
    current->record_native_failure(failure);
  return {};
}

core::Result<void> cancel(Core& core, std::uint64_t generation) {
  StudioJob current;
  {
    LockedCore locked = DRAVENIL_TRY(core.lock());
    current = core.studio().current();
  }
  if (!current || current->generation() != generation) return {};
  current->cancel();
  (void)current->wait();
  return {};
}

std::string_view issue_name(ExportIssue issue) {
  switch (issue) {
    case ExportIssue::MissingResult:
      return "MissingResult";
    case ExportIssue::KeyMismatch:
      return "KeyMismatch";
    case ExportIssue::BalanceMismatch:
      return "BalanceMismatch";
    case ExportIssue::CacheUnreadable:
      return "CacheUnreadable";
  }
  return "MissingResult";
}

core::Result<ExportCheck> export_check(Core& core) {
  LockedCore locked = DRAVENIL_TRY(core.lock());
  return export_check_within(core, locked.open());
}

ExportCheck export_check_within(Core& core, const Open& open) {
  if (StudioJob current = core.studio().current(); current && !current->outcome())
    return ExportCheck{ExportCheck::Running{}};
  if (!open.studio_store.switches.any_on()) return ExportCheck{ExportCheck::Ready{}};
  for (const Track& track : open.tracks) {
    if (store::effective_record(open.studio_store.records, track.id()) == nullptr)
      return ExportCheck{ExportCheck::Refused{track.id(), ExportIssue::MissingResult}};
  }
  return ExportCheck{ExportCheck::Ready{}};
}

core::Result<std::shared_ptr<Measure>> measure(Core& core, const core::RequestId& request,
                                               const core::Destination& destination, Channels channels,
                                               std::uint64_t revision) {
  if (auto target = destination.target_lufs(); !target) return std::unexpected(std::move(target.error()));
  if (channels == Channels::mono) return std::unexpected(core::EngineError::InvalidRange{});
  LockedCore locked = DRAVENIL_TRY(core.lock());
  return core.studio().measure(request, revision, destination);
}

void begin_retirement(Core& core) { core.studio_retiring.store(true); }

bool is_retired(const Core& core) { return core.studio_retiring.load(); }

void retire(Core& core) {
  core.studio_retiring.store(true);
  Runtime& runtime = core.studio();
  std::lock_guard applying(runtime.apply_lock());
  if (StudioJob current = runtime.take_current()) {
    current->cancel();
    (void)current->wait();
  }
  runtime.stop_badge();
}

core::Result<void> tracks_changed(Core& core, Open& open) {
  store::Store& store = open.studio_store;
  if (store.switches.levels_on) {
    if (auto dropped = store::drop_effective(store, open.db, core.studio().retirement()); !dropped) return dropped;
  }
  if (!store.switches.any_on()) return {};
  if (StudioJob current = core.studio().current(); current && !current->outcome()) return {};
  auto started = start_job(core, open, false);
  if (!started) return std::unexpected(std::move(started.error()));
  return {};
}

core::Result<void> resume(Core& core) {
  LockedCore locked = DRAVENIL_TRY(core.lock());
  Open& open = locked.open();
  if (!open.studio_store.switches.any_on() || open.tracks.empty() || every_track_processed(open)) return {};
  DRAVENIL_TRY(start_job(core, open, false));
  return {};
}

core::Result<void> start_badge(Core& core) {
  if (auto locked = core.lock(); !locked) return std::unexpected(std::move(locked.error()));
  return {};
}

core::Result<job::StudioOutcome> default_processing(const std::shared_ptr<Core>& core, job::Work& work) {
  if (work.settings().any_on())
    return std::unexpected(core::EngineError::RenderFailed{"studio processing is not available"});

  // Both switches off: the project's results are cleared, keeping only the amount.
  LockedCore locked = DRAVENIL_TRY(core->lock());
  if (work.is_cancelled()) return std::unexpected(core::EngineError::Cancelled{});
  Open& open = locked.open();
  store::Store& store = open.studio_store;
  const core::StudioSettings cleared{false, work.settings().cleanup_amount, false};
  std::vector<core::StudioRecord> previous = store.records;
  if (auto done = store::commit(store, open.db, {}, cleared); !done) return std::unexpected(std::move(done.error()));
  store.retired.insert(store.retired.end(), previous.begin(), previous.end());
  if (auto collected = store::collect_retired(store, core->studio().retirement()); !collected)
    return std::unexpected(std::move(collected.error()));
  core->reflect_with(open, true, false);
  return job::StudioOutcome{job::StudioOutcome::Cleared{}};
}

}  // namespace dravenil::session::processing
