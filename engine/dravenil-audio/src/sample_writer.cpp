#include "sample_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "dravenil-audio/cache_dir.h"

namespace dravenil::audio::detail {

core::Result<SampleWriter> SampleWriter::create(std::filesystem::path path, std::uint64_t projected) {
  auto file = DurableFile::create(path);
  if (!file) return std::unexpected(dir::io_failure(path, file.error()));
  return SampleWriter(std::move(path), std::move(*file), projected);
}

core::EngineError SampleWriter::failure(const std::error_code& error) const {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t bytes = written_ > max / 4 ? max : 4 * written_;
  return write_failure(path_, error, std::max(projected_, bytes));
}

core::Result<void> SampleWriter::write(std::span<const float> samples) {
  scratch_.resize(4 * samples.size());
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(scratch_.data(), samples.data(), scratch_.size());
  } else {
    to_little_endian(samples);
  }
  written_ += samples.size();
  if (auto w = file_.write(scratch_); !w) return std::unexpected(failure(w.error()));
  return {};
}

void SampleWriter::to_little_endian(std::span<const float> samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(samples[i]);
    scratch_[4 * i] = static_cast<std::uint8_t>(bits);
    scratch_[4 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    scratch_[4 * i + 2] = static_cast<std::uint8_t>(bits >> 16);
    scratch_[4 * i + 3] = static_cast<std::uint8_t>(bits >> 24);
  }
}

core::Result<void> SampleWriter::finish() {
  if (auto e = file_.finish()) return std::unexpected(failure(e));
  return {};
}

}  // namespace dravenil::audio::detail
