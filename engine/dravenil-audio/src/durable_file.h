#pragma once

// Durable writing of a new file: written through an 8 KiB buffer, then flushed,
// synced to the storage device and closed; the device writes of every 8 MiB
// are started on the way, so the final sync has little left to do. Renames
// into place are made durable by syncing the folder afterwards.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/unique_fd.h"
#include "dravenil-audio/write_back.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::audio::detail {

class DurableFile : public ByteSink {
 public:
  static constexpr std::size_t buffer_size = 8192;

  // Creates (or truncates) the file, write-only, permissions 0666 before the
  // process mask.
  static std::expected<DurableFile, std::error_code> create(const std::filesystem::path& path);

  std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) override;

  // Flushes the buffer, syncs the file and closes it.
  std::error_code finish();

 private:
  explicit DurableFile(UniqueFd fd) : fd_(std::move(fd)) { buffer_.reserve(buffer_size); }
  std::error_code write_all(std::span<const std::uint8_t> bytes);

  WriteBack write_back_;
  UniqueFd fd_;
  std::vector<std::uint8_t> buffer_;
};

// Syncs a folder's entries (after a rename into it).
std::error_code sync_dir(const std::filesystem::path& folder);

// The error of a failed write, flush or sync of `path`: InsufficientDiskSpace
// with `needed` bytes and 0 available when the volume is full, else IoError.
core::EngineError write_failure(const std::filesystem::path& path, const std::error_code& error, std::uint64_t needed);

}  // namespace dravenil::audio::detail
