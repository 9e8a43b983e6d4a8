#include "processing/runtime.h"

#include <utility>

#include "dravenil-audio/cache_dir.h"
#include "processing/cache_retirement.h"
#include "processing/users_retirement.h"

namespace dravenil::session::processing {

Runtime::Runtime(const std::filesystem::path& package) {
  auto retirement = std::make_shared<UsersRetirement>(audio::CacheDir::in_bundle(package));
  users_ = retirement->users();
  retirement_ = std::move(retirement);
}

Runtime::Runtime(std::shared_ptr<CacheRetirement> retirement) : retirement_(std::move(retirement)) {}

void Runtime::set_processing(Processing processing) {
  std::lock_guard lock(processing_mutex_);
  processing_ = std::move(processing);
}

Processing Runtime::processing() const {
  std::lock_guard lock(processing_mutex_);
  return processing_;
}

std::optional<Runtime::Applied> Runtime::applied(const core::RequestId& request) const {
  std::lock_guard lock(table_mutex_);
  auto found = table_.find(request);
  if (found == table_.end()) return std::nullopt;
  return found->second;
}

void Runtime::remember(const core::RequestId& request, Applied applied) {
  std::lock_guard lock(table_mutex_);
  table_.insert_or_assign(request, std::move(applied));
}

std::shared_ptr<job::Work> Runtime::current() const {
  std::lock_guard lock(slot_mutex_);
  return current_;
}

void Runtime::make_current(std::shared_ptr<job::Work> work) {
  std::lock_guard lock(slot_mutex_);
  if (work && work->generation() > generation_) generation_ = work->generation();
  current_ = std::move(work);
}

std::shared_ptr<job::Work> Runtime::take_current() {
  std::lock_guard lock(slot_mutex_);
  return std::exchange(current_, nullptr);
}

std::uint64_t Runtime::next_generation() {
  std::lock_guard lock(slot_mutex_);
  return generation_ + 1;
}

void Runtime::fill(core::StudioSnapshot& studio) const {
  const std::shared_ptr<job::Work> work = current();
  if (!work) return;
  studio.generation = work->generation();
  studio.job = work->id();
  studio.running = !work->outcome().has_value();
  studio.fraction = work->fraction();
  studio.worker_track = work->worker_track();
  studio.native_failure = work->native_failure();
  if (!studio.running) return;
  for (const auto& [track, state] : work->progress()) {
    for (core::StudioTrackSnapshot& shown : studio.tracks)
      if (shown.track == track) shown.state = state;
  }
}

core::Result<std::shared_ptr<Measure>> Runtime::measure(const core::RequestId& request, std::uint64_t revision,
                                                        const core::Destination& destination) {
  std::lock_guard lock(badge_mutex_);
  if (badge_stopped_) return std::unexpected(core::EngineError::UnknownSession{});
  if (auto known = measures_.find(request); known != measures_.end()) {
    const Measure& earlier = *known->second;
    if (earlier.revision() != revision || earlier.destination() != destination)
      return std::unexpected(core::EngineError::RequestIdReused{request});
    return known->second;
  }
  auto fresh = std::make_shared<Measure>(request, revision, destination);
  if (revision == revision_) {
    if (in_progress_) {
      in_progress_->cancel();
      in_progress_->supersede();
    }
    in_progress_ = fresh;
  } else {
    fresh->supersede();
  }
  measures_.emplace(request, fresh);
  return fresh;
}

void Runtime::observe_revision(std::uint64_t revision) {
  std::lock_guard lock(badge_mutex_);
  if (revision == revision_) return;
  revision_ = revision;
  // A measure of an older programme is worth nothing any more.
  if (in_progress_) {
    in_progress_->cancel();
    in_progress_->supersede();
    in_progress_.reset();
  }
}

std::shared_ptr<Measure> Runtime::measure_in_progress() const {
  std::lock_guard lock(badge_mutex_);
  return in_progress_;
}

void Runtime::stop_badge() {
  std::lock_guard lock(badge_mutex_);
  badge_stopped_ = true;
  if (in_progress_) in_progress_->cancel();
}

bool Runtime::badge_stopped() const {
  std::lock_guard lock(badge_mutex_);
  return badge_stopped_;
}

}  // namespace dravenil::session::processing
