#pragma once

// The one result of a guarded whisper job, carried from the job's thread to
// the caller that started it: a staged transcript or the error that stopped
// the job. It holds one value at most and only one is ever sent; the caller
// blocks on receiving until the value arrives or the sender is let go
// without one, which the caller reads as the job having ended.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "transcript/staged_transcript.h"

namespace dravenil::session::jobs {

using StagedResult = core::Result<transcript::store::StagedTranscript>;

namespace staged_channel {

struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<StagedResult> value;
  bool sender_gone = false;
  bool receiver_gone = false;
};

}  // namespace staged_channel

class StagedSender {
 public:
  explicit StagedSender(std::shared_ptr<staged_channel::Shared> shared) : shared_(std::move(shared)) {}
  StagedSender(StagedSender&&) noexcept = default;
  StagedSender& operator=(StagedSender&&) = delete;
  ~StagedSender();

  // Delivers the one value and lets go of the sending end. False when the
  // receiver is gone: the value is dropped here (a staged transcript then
  // cancels its job).
  bool send(StagedResult value) &&;

 private:
  void close() noexcept;

  std::shared_ptr<staged_channel::Shared> shared_;
};

class StagedReceiver {
 public:
  StagedReceiver(std::shared_ptr<staged_channel::Shared> shared, core::JobId job)
      : shared_(std::move(shared)), job_(job) {}
  StagedReceiver(StagedReceiver&&) noexcept = default;
  StagedReceiver& operator=(StagedReceiver&&) = delete;
  ~StagedReceiver();

  // Blocks until the job's result arrives; JobEnded with the job when its
  // sender was let go without one.
  StagedResult receive() &&;

  const core::JobId& job() const { return job_; }

 private:
  std::shared_ptr<staged_channel::Shared> shared_;
  core::JobId job_;
};

// A channel for `job`'s one result.
std::pair<StagedSender, StagedReceiver> make_staged_channel(const core::JobId& job);

}  // namespace dravenil::session::jobs
