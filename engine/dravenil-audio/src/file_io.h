#pragma once

// Small POSIX file helpers shared by the cache readers and writers.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

#include "dravenil-audio/unique_fd.h"

namespace dravenil::audio {
class ArrivingFile;
}

namespace dravenil::audio::detail {

std::error_code last_error();

// Opens a file read-only.
std::expected<UniqueFd, std::error_code> open_read(const std::filesystem::path& path);

// The size of an open file.
std::expected<std::uint64_t, std::error_code> file_size(int fd);

// Reads exactly out.size() bytes at `offset` (positioned, so no file position is
// shared). Gives false when the file ended first. Of a file still `arriving`,
// waits for the bytes first; an abandoned one fails with ECANCELED.
std::expected<bool, std::error_code> read_exact_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out,
                                                   const ArrivingFile* arriving = nullptr);

// Flushes the file's data and metadata to the storage device, retrying when a
// signal interrupts.
std::error_code sync_fd(int fd);

}  // namespace dravenil::audio::detail
