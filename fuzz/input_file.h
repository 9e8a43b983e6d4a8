#pragma once

// The fuzz input as a file, for readers that take a path or a descriptor. It
// lives in memory (memfd), so a long fuzzing run does not wear the disk, and
// one file serves every input of the process: each call replaces its bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace dravenil::fuzz {

class InputFile {
 public:
  // The process's one input file holding exactly `data`; aborts when the file
  // cannot be made or written, which is a fault of the machine, not of a reader.
  static InputFile& holding(const std::uint8_t* data, std::size_t size);

  int fd() const { return fd_; }
  std::uint64_t length() const { return length_; }
  // A path that opens the same file ("/proc/self/fd/N").
  const std::filesystem::path& path() const { return path_; }

 private:
  InputFile();
  int fd_ = -1;
  std::uint64_t length_ = 0;
  std::filesystem::path path_;
};

}  // namespace dravenil::fuzz
