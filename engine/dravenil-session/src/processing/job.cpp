#include "processing/job.h"

#include "dravenil-audio/build_control.h"
#include "jobs/jobs.h"
#include "processing/pass.h"

namespace dravenil::session::processing::job {

std::shared_ptr<Work> Work::make(std::uint64_t generation, bool keep_monitor, const core::StudioSettings& settings,
                                 std::span<const core::TrackId> tracks) {
  std::shared_ptr<Work> work(new Work(core::JobId::make(), generation, keep_monitor, settings));
  for (const core::TrackId& track : tracks)
    work->tracks_.emplace(track, core::StudioTrackState{core::StudioTrackState::Waiting{}});
  return work;
}

Work::Work(core::JobId id, std::uint64_t generation, bool keep_monitor, const core::StudioSettings& settings)
    : id_(id),
      generation_(generation),
      keep_monitor_(keep_monitor),
      settings_(settings),
      control_(std::make_shared<audio::BuildControl>()) {}

bool Work::is_cancelled() const { return control_->is_cancelled(); }

std::vector<std::pair<core::TrackId, core::StudioTrackState>> Work::progress() const {
  std::lock_guard lock(mutex_);
  return {tracks_.begin(), tracks_.end()};
}

float Work::fraction() const {
  std::lock_guard lock(mutex_);
  float done = 0.0F;
  for (const auto& [track, state] : tracks_) {
    if (std::holds_alternative<core::StudioTrackState::Published>(state.value))
      done += 1.0F;
    else if (const auto* cleaning = std::get_if<core::StudioTrackState::Cleaning>(&state.value))
      done += cleaning->fraction;
  }
  const std::size_t count = tracks_.size() > 1 ? tracks_.size() : 1;
  return done / static_cast<float>(count);
}

std::optional<core::TrackId> Work::worker_track() const {
  std::lock_guard lock(mutex_);
  if (!pass_) return std::nullopt;
  return pass_->track();
}

std::optional<core::StudioNativeFailure> Work::native_failure() const {
  std::lock_guard lock(mutex_);
  return native_failure_;
}

std::optional<core::Result<StudioOutcome>> Work::outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

core::Result<StudioOutcome> Work::wait() {
  std::shared_ptr<jobs::Joined> thread;
  core::Result<StudioOutcome> outcome = std::unexpected(core::EngineError::Cancelled{});
  {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return outcome_.has_value(); });
    outcome = *outcome_;
    thread = thread_;
  }
  // Settling is the body's last step; joining makes "ended" mean the thread is gone
  // too. The job thread itself never waits on its own job.
  if (thread) thread->join();
  return outcome;
}

void Work::cancel() { control_->cancel(); }

void Work::set_state(const core::TrackId& track, core::StudioTrackState state) {
  std::lock_guard lock(mutex_);
  tracks_.insert_or_assign(track, std::move(state));
}

void Work::mark_current(const core::TrackId& track) {
  std::lock_guard lock(mutex_);
  current_ = track;
}

std::optional<core::TrackId> Work::current_track() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void Work::install_pass(std::shared_ptr<Pass> pass) {
  std::lock_guard lock(mutex_);
  pass_ = std::move(pass);
}

void Work::drop_pass() {
  std::lock_guard lock(mutex_);
  pass_.reset();
}

std::shared_ptr<Pass> Work::pass_for(const core::TrackId& track) const {
  std::lock_guard lock(mutex_);
  if (!pass_ || pass_->track() != track) return nullptr;
  return pass_;
}

void Work::record_native_failure(core::StudioNativeFailure failure) {
  std::lock_guard lock(mutex_);
  native_failure_ = failure;
}

void Work::settle(core::Result<StudioOutcome> outcome) {
  std::shared_ptr<Pass> dropped;
  {
    std::lock_guard lock(mutex_);
    if (outcome_) return;
    control_->cancel();
    dropped = std::move(pass_);
    for (auto& [track, state] : tracks_) {
      if (std::holds_alternative<core::StudioTrackState::Waiting>(state.value) ||
          std::holds_alternative<core::StudioTrackState::Cleaning>(state.value))
        state.value = core::StudioTrackState::Stopped{};
    }
    outcome_ = std::move(outcome);
  }
  settled_.notify_all();
}

void Work::keep_thread(std::shared_ptr<jobs::Joined> thread) {
  std::lock_guard lock(mutex_);
  thread_ = std::move(thread);
}

}  // namespace dravenil::session::processing::job
