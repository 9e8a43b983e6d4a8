#pragma once

// The device writes of a file written from start to end, started every 8 MiB
// on the way, so that the sync that ends the file finds little left to do.
// Only a hint: that final sync reports any failure.

#include <cstdint>

namespace dravenil::audio {

class WriteBack {
 public:
  static constexpr std::uint64_t every_bytes = std::uint64_t{8} << 20;

  // After `bytes` more were written at the end of the file `fd`.
  void wrote(int fd, std::uint64_t bytes);

 private:
  // Bytes written so far, and where the writes not yet started on the device begin.
  std::uint64_t written_ = 0;
  std::uint64_t started_to_ = 0;
};

}  // namespace dravenil::audio
