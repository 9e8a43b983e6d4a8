#include "transcript/epoch/retirer.h"

#include <system_error>
#include <utility>

namespace dravenil::session::transcript::epoch {

Retirer::~Retirer() { drain(); }

void Retirer::retire(std::shared_ptr<const void> last) {
  if (!last) return;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(last));
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        // Freeing here is slower, never wrong. Released outside the mutex.
        last = std::move(pending_.back());
        pending_.pop_back();
      }
    }
  }
  wake_.notify_one();
}

void Retirer::drain() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    thread = std::move(thread_);
  }
  wake_.notify_one();
  if (thread.joinable()) thread.join();
  std::vector<std::shared_ptr<const void>> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    left.swap(pending_);
  }
}

void Retirer::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;
    std::vector<std::shared_ptr<const void>> batch;
    batch.swap(pending_);
    lock.unlock();
    batch.clear();
    lock.lock();
  }
}

}  // namespace dravenil::session::transcript::epoch
