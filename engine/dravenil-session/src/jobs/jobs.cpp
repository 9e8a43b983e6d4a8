#include "jobs/jobs.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>

#include <pthread.h>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/try.h"

namespace dravenil::session::jobs {

namespace {

// Linux keeps at most 15 bytes of a thread's name; the full name stays with the job.
void name_this_thread(std::string_view name) {
  const std::string shown(name.substr(0, 15));
  ::pthread_setname_np(::pthread_self(), shown.c_str());
}

}  // namespace

Running::Running(std::shared_ptr<Tally> tally) : tally_(std::move(tally)) {
  std::lock_guard lock(tally_->mutex);
  ++tally_->running;
}

Running::~Running() {
  if (!tally_) return;
  {
    std::lock_guard lock(tally_->mutex);
    if (tally_->running > 0) --tally_->running;
  }
  tally_->changed.notify_all();
}

void Joined::join() {
  // The mutex stays held while joining, so finished() waits until the join is over.
  std::lock_guard lock(mutex_);
  if (!thread_) return;
  std::thread thread = std::move(*thread_);
  thread_.reset();
  if (thread.joinable()) thread.join();
}

Joined::~Joined() {
  if (!thread_ || !thread_->joinable()) return;
  if (thread_->get_id() == std::this_thread::get_id()) {
    thread_->detach();
  } else {
    thread_->join();
  }
}

bool Joined::finished() {
  std::lock_guard lock(mutex_);
  return !thread_ || ended_->load();
}

void Jobs::register_control(std::shared_ptr<audio::BuildControl> control) {
  std::lock_guard lock(controls_mutex_);
  std::erase_if(controls_, [](const auto& held) { return held.use_count() == 1; });
  if (shutting_down_.load()) control->cancel();
  controls_.push_back(std::move(control));
}

void Jobs::cancel_all() {
  shutting_down_.store(true);
  std::lock_guard lock(controls_mutex_);
  for (const auto& control : controls_) control->cancel();
}

void Jobs::join_all() {
  std::vector<std::shared_ptr<Joined>> taken;
  {
    std::lock_guard lock(joined_mutex_);
    taken.swap(joined_);
  }
  for (const auto& handle : taken) handle->join();
}

void Jobs::wait_idle() {
  std::unique_lock lock(tally_->mutex);
  tally_->changed.wait(lock, [&] { return tally_->running == 0; });
}

std::uint64_t Jobs::running() const {
  std::lock_guard lock(tally_->mutex);
  return tally_->running;
}

core::Result<void> Jobs::spawn(std::string name, Work work) {
  DRAVENIL_TRY(spawn_joinable(std::move(name), std::move(work)));
  return {};
}

core::Result<std::shared_ptr<Joined>> Jobs::spawn_joinable(std::string name, Work work) {
  if (shutting_down_.load()) return std::unexpected(core::EngineError::Cancelled{});

  // Counted before the thread exists, so that a close arriving now waits for it.
  auto running = std::make_unique<Running>(tally_);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread;
  try {
    thread = std::thread([name, work = std::move(work), running = std::move(running), ended]() mutable {
      name_this_thread(name);
      {
        // The work, and everything it holds (the core, its control), is let go
        // before the count goes down, so a close that waited sees it released.
        Work body = std::move(work);
        try {
          body();
        } catch (...) {
          // A failing job ends its own thread only; the session and other jobs go on.
        }
      }
      running.reset();
      ended->store(true);
    });
  } catch (const std::system_error& failure) {
    // The refused thread's state, and with it the running guard, is gone already.
    return std::unexpected(
        core::EngineError::IoError{"", "cannot start a background job: " + failure.code().message()});
  }

  auto joined = std::make_shared<Joined>(std::move(thread), std::move(ended));
  std::lock_guard lock(joined_mutex_);
  std::erase_if(joined_, [](const auto& handle) { return handle->finished(); });
  joined_.push_back(joined);
  return joined;
}

}  // namespace dravenil::session::jobs
