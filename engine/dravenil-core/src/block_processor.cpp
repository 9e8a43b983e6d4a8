#include "dravenil-core/block_processor.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace dravenil::core {

Result<Compensated> Compensated::make(std::unique_ptr<BlockProcessor> processor) {
  std::vector<float> tail;
  try {
    tail.assign(processor->latency(), 0.0f);
  } catch (const std::bad_alloc&) {
    return std::unexpected(EngineError::RenderFailed{"out of memory for a stage's latency buffer"});
  } catch (const std::length_error&) {
    return std::unexpected(EngineError::RenderFailed{"out of memory for a stage's latency buffer"});
  }
  return Compensated(std::move(processor), std::move(tail));
}

std::span<float> Compensated::process(std::span<float> block) {
  processor_->process(block);
  const std::size_t dropped = std::min(block.size(), to_drop_);
  to_drop_ -= dropped;
  return block.subspan(dropped);
}

std::span<float> Compensated::finish() {
  const std::size_t written = std::min(processor_->flush(tail_), tail_.size());
  const std::size_t dropped = std::min(written, to_drop_);
  to_drop_ -= dropped;
  return std::span<float>(tail_).subspan(dropped, written - dropped);
}

}  // namespace dravenil::core
