#include "media_input.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include "dravenil-audio/arriving_file.h"
#include "dravenil-audio/cache_dir.h"
#include "file_io.h"

namespace dravenil::audio::detail {

core::Result<MediaInput> MediaInput::open(const std::filesystem::path& path, const ArrivingFile* arriving) {
  // The file is opened only once its writer made it.
  if (arriving && !arriving->wait_for(0)) {
    return std::unexpected(dir::io_failure(path, std::make_error_code(std::errc::operation_canceled)));
  }
  auto fd = open_read(path);
  if (!fd) return std::unexpected(dir::io_failure(path, fd.error()));
  auto size = file_size(fd->get());
  if (!size) return std::unexpected(dir::io_failure(path, size.error()));
  return MediaInput(std::move(*fd), arriving ? arriving->length() : *size, arriving);
}

MediaInput::MediaInput(MediaInput&& other) noexcept
    : fd_(std::move(other.fd_)),
      length_(other.length_),
      arriving_(other.arriving_),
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

std::optional<int> MediaInput::readable(int size) {
  if (!arriving_) return size;
  const off_t at = ::lseek(fd_.get(), 0, SEEK_CUR);
  if (at < 0) return size;  // the read itself reports the failure
  const auto position = static_cast<std::uint64_t>(at);
  const auto limit = arriving_->wait_for(position + 1);
  if (!limit) return std::nullopt;
  // Bytes past what has arrived may be mid-write. The limit lies past the
  // position: at least one byte arrived there, or the file is complete.
  return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), *limit - position));
}

int MediaInput::read(void* opaque, std::uint8_t* buffer, int size) {
  auto* self = static_cast<MediaInput*>(opaque);
  const std::optional<int> allowed = self->readable(size);
  if (!allowed) {
    if (!self->failure_) self->failure_ = std::make_error_code(std::errc::operation_canceled);
    return AVERROR(ECANCELED);
  }
  size = *allowed;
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
  // The end of a file still arriving is where it is expected to end.
  if (self->arriving_ && whence == SEEK_END) {
    offset += static_cast<std::int64_t>(self->length_);
    whence = SEEK_SET;
  }
  const off_t at = ::lseek(self->fd_.get(), static_cast<off_t>(offset), whence);
  if (at < 0) {
    if (!self->failure_) self->failure_ = last_error();
    return AVERROR(errno);
  }
  self->reached_end_ = false;
  return at;
}

}  // namespace dravenil::audio::detail
