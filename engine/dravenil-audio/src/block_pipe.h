#pragma once

// A bounded queue of sample blocks consumed in order on a thread of its own, so
// that a cache build decodes the next blocks while the consumer converts and
// writes the earlier ones.
//
// Protocol, from one producer thread: push() copies a block in (waiting while
// `depth` blocks are queued); finish() waits until every block is consumed and
// stops the thread. The first failure of the consumer ends the consuming: later
// blocks are dropped, and push and finish give that failure. An exception the
// consumer throws is thrown again from push or finish on the producer's thread.
// Dropping the pipe without finish() discards what is queued.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "dravenil-core/engine_error.h"

namespace dravenil::audio::detail {

class BlockPipe {
 public:
  using Consumer = std::function<core::Result<void>(std::span<const float>)>;

  BlockPipe(Consumer consumer, std::size_t depth);
  BlockPipe(const BlockPipe&) = delete;
  BlockPipe& operator=(const BlockPipe&) = delete;
  ~BlockPipe();

  core::Result<void> push(std::span<const float> block);
  core::Result<void> finish();

 private:
  void run(std::stop_token stop);
  // The consumer's failure or exception, if any; call with the mutex held.
  core::Result<void> outcome_locked();

  Consumer consumer_;
  std::vector<std::vector<float>> slots_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Blocks pushed and blocks consumed so far; block n lives in slot n mod depth.
  std::uint64_t pushed_ = 0;
  std::uint64_t consumed_ = 0;
  std::optional<core::EngineError> failure_;
  std::exception_ptr thrown_;
  std::jthread thread_;
};

}  // namespace dravenil::audio::detail
