#include "jobs/staged_channel.h"

namespace dravenil::session::jobs {

StagedSender::~StagedSender() { close(); }

void StagedSender::close() noexcept {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->sender_gone = true;
  }
  shared_->changed.notify_all();
  shared_.reset();
}

bool StagedSender::send(StagedResult value) && {
  if (!shared_) return false;
  bool delivered = false;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->receiver_gone && !shared_->value) {
      shared_->value.emplace(std::move(value));
      delivered = true;
    }
  }
  close();
  // An undelivered value is dropped here, with no lock held: dropping a staged
  // transcript cancels its job in the job table.
  return delivered;
}

StagedReceiver::~StagedReceiver() {
  if (!shared_) return;
  std::optional<StagedResult> unreceived;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->receiver_gone = true;
    unreceived = std::move(shared_->value);
  }
}

StagedResult StagedReceiver::receive() && {
  std::optional<StagedResult> received;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return shared_->value.has_value() || shared_->sender_gone; });
    received = std::move(shared_->value);
    shared_->value.reset();
    shared_->receiver_gone = true;
  }
  shared_.reset();
  if (!received) return std::unexpected(core::EngineError::JobEnded{job_});
  return std::move(*received);
}

std::pair<StagedSender, StagedReceiver> make_staged_channel(const core::JobId& job) {
  auto shared = std::make_shared<staged_channel::Shared>();
  return {StagedSender(shared), StagedReceiver(shared, job)};
}

}  // namespace dravenil::session::jobs
