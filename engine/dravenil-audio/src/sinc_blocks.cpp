#include "dravenil-audio/sinc_blocks.h"

#include "dravenil-audio/sinc_stream.h"
#include "sinc_kernel.h"

namespace dravenil::audio {

static_assert(SincBlocks::block_frames == detail::SincKernel::chunk);

std::expected<SincBlocks, std::string> SincBlocks::make(std::uint32_t from_rate, std::uint32_t to_rate,
                                                        Latency latency) {
  const auto filter = sinc_filter(from_rate, to_rate);
  if (!filter) return std::unexpected(filter.error().message);
  const auto capacity = static_cast<std::size_t>(static_cast<double>(block_frames) * filter->ratio + 10.0);
  return SincBlocks(std::make_unique<detail::SincKernel>(filter->ratio, filter->cutoff, latency == Latency::kept),
                    capacity);
}

SincBlocks::SincBlocks(std::unique_ptr<detail::SincKernel> kernel, std::size_t capacity)
    : kernel_(std::move(kernel)), capacity_(capacity) {}

SincBlocks::SincBlocks(SincBlocks&&) noexcept = default;
SincBlocks& SincBlocks::operator=(SincBlocks&&) noexcept = default;
SincBlocks::~SincBlocks() = default;

std::size_t SincBlocks::convert(std::span<const float, block_frames> input, std::span<float> out) {
  return kernel_->process(input.data(), out.data(), out.size());
}

}  // namespace dravenil::audio
