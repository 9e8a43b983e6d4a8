#include "dravenil-audio/sinc_stream.h"

#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "sinc_kernel.h"

namespace dravenil::audio {

namespace {

// Ratios beyond this would make one 1024-frame chunk produce (or need) absurd
// amounts of output; no real pair of audio rates comes near it.
constexpr double max_ratio = 256.0;

}  // namespace

std::uint64_t converted_frames(std::uint64_t n, std::uint32_t from, std::uint32_t to) {
  const unsigned __int128 d = from == 0 ? 1u : from;
  const unsigned __int128 q = (static_cast<unsigned __int128>(n) * to + d / 2) / d;
  if (q > std::numeric_limits<std::uint64_t>::max()) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(q);
}

std::expected<SincFilter, ResampleFailure> sinc_filter(std::uint32_t from_rate, std::uint32_t to_rate) {
  const double ratio = static_cast<double>(to_rate) / static_cast<double>(from_rate == 0 ? 1 : from_rate);
  if (!(ratio > 0.0)) {
    return std::unexpected(ResampleFailure{fmt::format("the resampling ratio {} is not above zero", ratio)});
  }
  if (ratio > max_ratio || ratio < 1.0 / max_ratio) {
    return std::unexpected(
        ResampleFailure{fmt::format("the resampling ratio {} is outside 1/{} to {}", ratio, max_ratio, max_ratio)});
  }
  // Cutoff relative to the input's Nyquist frequency; when downsampling it
  // follows the new, lower Nyquist frequency.
  const float base_cutoff = std::bit_cast<float>(std::uint32_t{0x3F72722D});
  const float cutoff = ratio >= 1.0 ? base_cutoff : static_cast<float>(ratio) * base_cutoff;
  return SincFilter{ratio, cutoff};
}

std::expected<SincStream, ResampleFailure> SincStream::make(std::uint32_t from_rate, std::uint32_t to_rate) {
  const auto filter = sinc_filter(from_rate, to_rate);
  if (!filter) return std::unexpected(filter.error());
  return SincStream(std::make_unique<detail::SincKernel>(filter->ratio, filter->cutoff), from_rate, to_rate);
}

SincStream::SincStream(std::unique_ptr<detail::SincKernel> kernel, std::uint32_t from_rate, std::uint32_t to_rate)
    : kernel_(std::move(kernel)), from_rate_(from_rate), to_rate_(to_rate) {
  const double ratio = static_cast<double>(to_rate) / static_cast<double>(from_rate == 0 ? 1 : from_rate);
  pending_.reserve(2 * chunk_frames);
  output_.assign(static_cast<std::size_t>(ratio * static_cast<double>(chunk_frames) + 10.0), 0.0f);
}

SincStream::SincStream(SincStream&&) noexcept = default;
SincStream& SincStream::operator=(SincStream&&) noexcept = default;
SincStream::~SincStream() = default;

std::expected<std::size_t, ResampleFailure> SincStream::convert_chunk(const float* chunk) {
  return kernel_->process(chunk, output_.data(), output_.size());
}

}  // namespace dravenil::audio
