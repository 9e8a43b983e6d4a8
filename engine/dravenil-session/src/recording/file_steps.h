#pragma once

// The plain POSIX steps the recorded-file code is made of, each giving the
// system's error code so that the caller names the path that failed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

#include "dravenil-audio/unique_fd.h"

namespace dravenil::session::recording::files {

std::error_code last_error();

std::expected<audio::UniqueFd, std::error_code> open_read(const std::filesystem::path& path);

// Creates the file, refusing one that exists, for reading and writing (mode
// 0666 before the umask).
std::expected<audio::UniqueFd, std::error_code> create_exclusive(const std::filesystem::path& path);

std::expected<std::uint64_t, std::error_code> size_of(int fd);

// Reads from the current position until `out` is full or the file ends; gives
// how many bytes were read. Interrupted reads are retried.
std::expected<std::size_t, std::error_code> read_some(int fd, std::span<std::uint8_t> out);

// Writes all of `bytes` at the current position. A write that stops taking
// bytes gives the "no space" error rather than a silent short file.
std::error_code write_all(int fd, std::span<const std::uint8_t> bytes);

// Flushes the file's data to the storage device, retrying when interrupted.
std::error_code sync(int fd);

}  // namespace dravenil::session::recording::files
