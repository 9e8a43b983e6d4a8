#include "media_input.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>

#include <unistd.h>

#include "dravenil-audio/cache_dir.h"
#include "file_io.h"

namespace dravenil::audio::detail {

core::Result<MediaInput> MediaInput::open(const std::filesystem::path& path) {
  auto fd = open_read(path);
  if (!fd) return std::unexpected(dir::io_failure(path, fd.error()));
  auto size = file_size(fd->get());
  if (!size) return std::unexpected(dir::io_failure(path, size.error()));
  return MediaInput(std::move(*fd), *size);
}

MediaInput::MediaInput(MediaInput&& other) noexcept
    : fd_(std::move(other.fd_)),
      length_(other.length_),
      avio_(other.avio_),
      failure_(other.failure_),
      reached_end_(other.reached_end_) {
  other.avio_ = nullptr;
  // The stream's opaque pointer names the object it was made for.
  if (avio_) avio_->opaque = this;
}

MediaInput::~MediaInput() {
  if (avio_) {
    av_freep(&avio_->buffer);
    avio_context_free(&avio_);
  }
}

AVIOContext* MediaInput::stream() {
  if (avio_) return avio_;
  auto* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
  if (!buffer) return nullptr;
  avio_ = avio_alloc_context(buffer, buffer_size, 0, this, &MediaInput::read, nullptr, &MediaInput::seek);
  if (!avio_) av_free(buffer);
  return avio_;
}

int MediaInput::read(void* opaque, std::uint8_t* buffer, int size) {
  auto* self = static_cast<MediaInput*>(opaque);
  for (;;) {
    const ssize_t n = ::read(self->fd_.get(), buffer, static_cast<std::size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) {
      self->reached_end_ = true;
      return AVERROR_EOF;
    }
    if (errno == EINTR) continue;
    if (!self->failure_) self->failure_ = last_error();
    return AVERROR(errno);
  }
}

std::int64_t MediaInput::seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<MediaInput*>(opaque);
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(self->length_);
  whence &= ~AVSEEK_FORCE;
  const off_t at = ::lseek(self->fd_.get(), static_cast<off_t>(offset), whence);
  if (at < 0) {
    if (!self->failure_) self->failure_ = last_error();
    return AVERROR(errno);
  }
  self->reached_end_ = false;
  return at;
}

}  // namespace dravenil::audio::detail
