#pragma once

// A media file opened for FFmpeg: the file descriptor behind a custom byte
// stream (64 KiB buffer) that remembers read failures, so that a failing disk
// is told apart from bad content. A file still arriving (ArrivingFile) is read
// as far as it has arrived, waiting for more, and counts at its expected length.

extern "C" {
#include <libavformat/avio.h>
}

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "dravenil-audio/unique_fd.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::audio {
class ArrivingFile;
}

namespace dravenil::audio::detail {

class MediaInput {
 public:
  static constexpr int buffer_size = 65536;

  // Opens the file and reads its length; failures are IoError for the path.
  static core::Result<MediaInput> open(const std::filesystem::path& path, const ArrivingFile* arriving = nullptr);

  MediaInput(MediaInput&& other) noexcept;
  MediaInput& operator=(MediaInput&&) = delete;
  ~MediaInput();

  int fd() const { return fd_.get(); }
  const ArrivingFile* arriving() const { return arriving_; }
  std::uint64_t length() const { return length_; }

  // The byte stream over the file, created on first use; it reads from the
  // start of the file. Null when memory runs out.
  AVIOContext* stream();

  // The first read or seek failure of the stream, if any.
  const std::error_code& failure() const { return failure_; }
  // True once a read met the end of the file.
  bool reached_end() const { return reached_end_; }

 private:
  MediaInput(UniqueFd fd, std::uint64_t length, const ArrivingFile* arriving)
      : fd_(std::move(fd)), length_(length), arriving_(arriving) {}

  // How many bytes a read at the file position may take: `size`, or fewer while
  // the file is arriving. Nothing when it was abandoned.
  std::optional<int> readable(int size);

  static int read(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

  UniqueFd fd_;
  std::uint64_t length_ = 0;
  const ArrivingFile* arriving_ = nullptr;
  AVIOContext* avio_ = nullptr;
  std::error_code failure_;
  bool reached_end_ = false;
};

}  // namespace dravenil::audio::detail
