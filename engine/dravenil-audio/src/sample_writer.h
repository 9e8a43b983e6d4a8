#pragma once

// The writer of a cache entry's temporary sample file: mono little-endian
// 32-bit floats through an 8 KiB buffer, made durable at the end.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "durable_file.h"

namespace dravenil::audio::detail {

class SampleWriter {
 public:
  // `projected` is the projected size of the whole entry, used only as the
  // bytes needed of a disk-full error.
  static core::Result<SampleWriter> create(std::filesystem::path path, std::uint64_t projected);

  core::Result<void> write(std::span<const float> samples);
  // Flushes, syncs and closes the file.
  core::Result<void> finish();

  std::uint64_t written() const { return written_; }

 private:
  SampleWriter(std::filesystem::path path, DurableFile file, std::uint64_t projected)
      : path_(std::move(path)), file_(std::move(file)), projected_(projected) {}

  core::EngineError failure(const std::error_code& error) const;
  void to_little_endian(std::span<const float> samples);

  std::filesystem::path path_;
  DurableFile file_;
  std::vector<std::uint8_t> scratch_;
  std::uint64_t written_ = 0;
  std::uint64_t projected_ = 0;
};

}  // namespace dravenil::audio::detail
