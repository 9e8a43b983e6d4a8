#include "dravenil-intelligence/resample/to_16k.h"

#include "dravenil-audio/sinc_blocks.h"

#include <algorithm>
#include <limits>

namespace dravenil::intelligence::resample {

namespace {

constexpr std::uint32_t target_rate = 16000;
constexpr std::size_t pending_room = 2048;
constexpr std::size_t block = audio::SincBlocks::block_frames;

}  // namespace

To16k::To16k(std::unique_ptr<audio::SincBlocks> converter, std::uint64_t expected)
    : converter_(std::move(converter)), expected_(expected) {
  pending_.reserve(pending_room);
  if (converter_) scratch_.assign(converter_->block_capacity(), 0.0f);
}

To16k::To16k(To16k&&) noexcept = default;
To16k& To16k::operator=(To16k&&) noexcept = default;
To16k::~To16k() = default;

std::expected<To16k, ResampleFailed> To16k::streaming(std::uint32_t rate, std::uint64_t frames) {
  if (rate == 0) return std::unexpected(ResampleFailed{});
  const unsigned __int128 exact =
      (static_cast<unsigned __int128>(frames) * target_rate + rate / 2) / static_cast<unsigned __int128>(rate);
  if (exact > std::numeric_limits<std::uint64_t>::max()) return std::unexpected(ResampleFailed{});
  const auto expected = static_cast<std::uint64_t>(exact);
  if (rate == target_rate) return To16k(nullptr, expected);
  auto converter = audio::SincBlocks::make(rate, target_rate, audio::SincBlocks::Latency::kept);
  if (!converter) return std::unexpected(ResampleFailed{});
  return To16k(std::make_unique<audio::SincBlocks>(std::move(*converter)), expected);
}

std::expected<To16k, ResampleFailed> To16k::make(std::uint32_t rate, std::uint64_t frames) {
  auto converter = streaming(rate, frames);
  if (!converter) return converter;
  if (converter->expected_ > converter->output_.max_size()) return std::unexpected(ResampleFailed{});
  converter->output_.reserve(static_cast<std::size_t>(converter->expected_));
  return converter;
}

std::expected<std::size_t, ResampleFailed> To16k::convert_block(const float* input) {
  const std::size_t made = converter_->convert(std::span<const float, block>(input, block), scratch_);
  const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(made, expected_ - produced_));
  output_.insert(output_.end(), scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(kept));
  produced_ += kept;
  return made;
}

std::expected<void, ResampleFailed> To16k::push(std::span<const float> samples) {
  if (!converter_) {
    const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), expected_ - produced_));
    output_.insert(output_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(kept));
    produced_ += kept;
    return {};
  }
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  std::size_t used = 0;
  while (pending_.size() - used >= block) {
    const auto made = convert_block(pending_.data() + used);
    if (!made) return std::unexpected(made.error());
    used += block;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  return {};
}

std::expected<std::vector<float>, ResampleFailed> To16k::finish() && {
  if (converter_) {
    // The first flush block carries the leftover input padded with silence;
    // later ones are silence that pushes the held-back tail out.
    pending_.resize(block, 0.0f);
    while (produced_ < expected_) {
      const auto made = convert_block(pending_.data());
      if (!made || *made == 0) return std::unexpected(ResampleFailed{});
      std::fill(pending_.begin(), pending_.end(), 0.0f);
    }
  }
  return std::move(output_);
}

std::vector<float> To16k::take_output() {
  std::vector<float> taken;
  taken.swap(output_);
  return taken;
}

}  // namespace dravenil::intelligence::resample
