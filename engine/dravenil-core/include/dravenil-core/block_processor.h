#pragma once

// Processing stages that offline mixing and studio measurement run mono audio
// through, block by block. A stage works in place and may hold its output back
// by a fixed number of samples (its latency), which it writes out when flushed
// at the end. Compensated hides that delay from its caller: over a stream of N
// input samples, its results put together are exactly N samples of the stage's
// output without the leading latency (when the stage flushes `latency` samples).

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "dravenil-core/engine_error.h"

namespace dravenil::core {

class BlockProcessor {
 public:
  virtual ~BlockProcessor() = default;
  // How many samples the output lags behind the input.
  virtual std::size_t latency() const = 0;
  // Processes `block` in place; it keeps its length.
  virtual void process(std::span<float> block) = 0;
  // Writes out the samples still held back, at most `out.size()`; returns how many.
  virtual std::size_t flush(std::span<float> out) = 0;
};

// The stage that does nothing; the master slot of a mix uses it.
class Identity final : public BlockProcessor {
 public:
  std::size_t latency() const override { return 0; }
  void process(std::span<float>) override {}
  std::size_t flush(std::span<float>) override { return 0; }
};

struct MasterSlot {
  static std::unique_ptr<BlockProcessor> processor() { return std::make_unique<Identity>(); }
};

class Compensated {
 public:
  // Fails only when the tail buffer cannot be allocated.
  static Result<Compensated> make(std::unique_ptr<BlockProcessor> processor);

  // Processes `block` in place and returns the part of it the caller uses.
  std::span<float> process(std::span<float> block);
  // After the last block: the part of the flushed tail the caller uses.
  std::span<float> finish();

 private:
  Compensated(std::unique_ptr<BlockProcessor> processor, std::vector<float> tail)
      : processor_(std::move(processor)), tail_(std::move(tail)), to_drop_(tail_.size()) {}

  std::unique_ptr<BlockProcessor> processor_;
  std::vector<float> tail_;
  // Leading output samples still to drop.
  std::size_t to_drop_;
};

}  // namespace dravenil::core
