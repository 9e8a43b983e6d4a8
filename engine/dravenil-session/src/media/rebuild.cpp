#include "media/rebuild.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include <fmt/core.h>

#include "dravenil-audio/cache_build.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/try.h"
#include "media/claim.h"
#include "media/contain.h"
#include "media/settle.h"
#include "recording/validated_media.h"
#include "session/core.h"

namespace dravenil::session::media::rebuild {

namespace {

constexpr std::string_view rebuild_worker_name = "dravenil-rebuild";
constexpr std::string_view stopped_text = "the audio cache could not be rebuilt: the rebuild stopped";

core::Result<audio::Sidecar> build(const std::filesystem::path& package, const Rebuild& job, std::uint32_t rate,
                                   audio::BuildControl& control) {
  DRAVENIL_TRY(recording::validated_media(package, job.recorded, job.media, job.content_hash));
  const auto cache_dir = audio::CacheDir::in_bundle(package);
  const audio::BuildRequest request{job.media, job.track, job.content_hash, rate};
  if (job.recorded) {
    return audio::build_recorded_entry(cache_dir, request, job.recorded->usable_frames.value, control);
  }
  return audio::build_entry(cache_dir, request, control);
}

void worker(std::shared_ptr<Core> core) {
  try {
    while (rebuild(*core)) {}
  } catch (...) {
    worker_panicked(*core);
    throw;
  }
}

}  // namespace

core::Result<void> schedule_rebuilds(Core& core, std::vector<Rebuild> rebuilds,
                                     std::span<const core::TrackId> priority) {
  if (rebuilds.empty()) return {};
  auto held = core.command();
  auto& open = core.state(held);
  if (!open) return {};
  return schedule_rebuilds_in(core, *open, std::move(rebuilds), priority);
}

core::Result<void> schedule_rebuilds_in(Core& core, Open& open, std::vector<Rebuild> rebuilds,
                                        std::span<const core::TrackId> priority) {
  auto& imports = open.imports;
  std::vector<Rebuild> first;
  std::vector<Rebuild> last;
  std::set<core::TrackId> taken;
  for (auto& job : rebuilds) {
    if (imports.holds_rebuild(job.track) || !taken.insert(job.track).second) continue;
    const bool urgent = std::find(priority.begin(), priority.end(), job.track) != priority.end();
    (urgent ? first : last).push_back(std::move(job));
  }
  imports.queue.insert(imports.queue.begin(), std::make_move_iterator(first.begin()),
                       std::make_move_iterator(first.end()));
  imports.queue.insert(imports.queue.end(), std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
  if (imports.worker_running || imports.queue.empty()) return {};

  if (core.jobs().shutting_down()) {
    stop(core, open);
    return std::unexpected(core::EngineError::Cancelled{});
  }
  auto started =
      core.jobs().spawn_joinable(std::string(rebuild_worker_name), [core = core.shared_from_this()] { worker(core); });
  if (!started) {
    stop(core, open);
    return std::unexpected(std::move(started.error()));
  }
  imports.worker_running = true;
  return {};
}

bool rebuild(Core& core) {
  auto control = std::make_shared<audio::BuildControl>();
  Rebuild job;
  std::uint32_t rate = 0;
  {
    auto held = core.command();
    auto& open = core.state(held);
    if (!open) return false;
    if (open->offline) {
      stop(core, *open);
      return false;
    }
    auto& imports = open->imports;
    if (imports.queue.empty()) {
      imports.worker_running = false;
      return false;
    }
    job = std::move(imports.queue.front());
    imports.queue.pop_front();
    Track* track = open->tracks.find(job.track);
    if (!track) return true;
    if (!open->rate) {
      track->rebuild = core::CacheRebuild::not_rebuilding;
      core.reflect_with(*open, true, false);
      return true;
    }
    rate = open->rate->value;
    track->cache.reset();
    track->state = {core::TrackState::Decoding{}};
    track->rebuild = core::CacheRebuild::running;
    core.jobs().register_control(control);
    imports.rebuilds.insert_or_assign(job.track, control);
    core.reflect_with(*open, true, false);
  }

  core.before_build(rebuild_worker_name);
  auto built = contain("decoder", job.media, [&] { return build(core.bundle(), job, rate, *control); });

  auto held = core.command();
  auto& open = core.state(held);
  if (!open) return false;
  open->imports.rebuilds.erase(job.track);
  core::Result<void> settled;
  if (built) {
    settled = settle::settle_built(core, *open, job.track, *built);
  } else {
    settled = std::unexpected(std::move(built.error()));
  }
  bool go_on = true;
  if (settled) {
    if (Track* track = open->tracks.find(job.track)) track->rebuild = core::CacheRebuild::not_rebuilding;
  } else if (settled.error().is<core::EngineError::Cancelled>()) {
    set_offline(open->tracks, job.track, job.message);
    if (Track* track = open->tracks.find(job.track)) track->rebuild = core::CacheRebuild::not_rebuilding;
    for (const auto& dropped : open->imports.queue) {
      if (Track* track = open->tracks.find(dropped.track)) track->rebuild = core::CacheRebuild::not_rebuilding;
    }
    open->imports.queue.clear();
    open->imports.worker_running = false;
    go_on = false;
  } else {
    fail(core, *open, job.track, settled.error());
  }
  core.reflect_with(*open, true, false);
  return go_on;
}

void fail(Core& core, Open& open, const core::TrackId& track_id, const core::EngineError& failure) {
  (void)audio::CacheDir::in_bundle(core.bundle()).remove_entry(track_id);
  if (Track* track = open.tracks.find(track_id); track && !track->row.decoded && !track->row.origin) {
    // Never decoded: the rebuild was the first build of an import.
    claim::abandon(core, open, track_id, failure);
    if (Track* left = open.tracks.find(track_id)) left->rebuild = core::CacheRebuild::failed;
    return;
  }
  set_offline(open.tracks, track_id, fmt::format("the audio cache could not be rebuilt: {}", failure.message()));
  if (Track* track = open.tracks.find(track_id)) track->rebuild = core::CacheRebuild::failed;
}

void stop(Core& core, Open& open) {
  auto& imports = open.imports;
  imports.worker_running = false;
  auto dropped = std::move(imports.queue);
  imports.queue.clear();
  bool changed = false;
  for (const auto& job : dropped) {
    Track* track = open.tracks.find(job.track);
    if (track && (track->rebuild == core::CacheRebuild::queued || track->rebuild == core::CacheRebuild::running)) {
      track->rebuild = core::CacheRebuild::not_rebuilding;
      changed = true;
    }
  }
  if (changed && !open.offline) core.reflect_with(open, true, false);
}

void set_offline(Tracks& tracks, const core::TrackId& track_id, std::string text) {
  Track* track = tracks.find(track_id);
  if (!track) return;
  track->cache.reset();
  track->state = {core::TrackState::Offline{std::move(text)}};
  if (track->rebuild == core::CacheRebuild::failed) track->rebuild = core::CacheRebuild::not_rebuilding;
}

void worker_panicked(Core& core) {
  auto held = core.command();
  auto& open = core.state(held);
  if (!open) return;
  for (auto& track : open->tracks) {
    if (track.rebuild != core::CacheRebuild::running) continue;
    open->imports.rebuilds.erase(track.id());
    set_offline(open->tracks, track.id(), std::string(stopped_text));
    track.rebuild = core::CacheRebuild::failed;
  }
  stop(core, *open);
  if (!open->offline) core.reflect_with(*open, true, false);
}

}  // namespace dravenil::session::media::rebuild
