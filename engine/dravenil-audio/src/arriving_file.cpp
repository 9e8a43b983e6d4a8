#include "dravenil-audio/arriving_file.h"

#include <algorithm>
#include <limits>

namespace dravenil::audio {

void ArrivingFile::begun() {
  {
    std::lock_guard lock(mutex_);
    begun_ = true;
  }
  changed_.notify_all();
}

void ArrivingFile::arrived(std::uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    begun_ = true;
    arrived_ = std::max(arrived_, bytes);
  }
  changed_.notify_all();
}

void ArrivingFile::complete(std::uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    begun_ = true;
    complete_ = true;
    arrived_ = bytes;
  }
  changed_.notify_all();
}

void ArrivingFile::abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

std::optional<std::uint64_t> ArrivingFile::wait_for(std::uint64_t end) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return abandoned_ || complete_ || (begun_ && arrived_ >= end); });
  if (abandoned_) return std::nullopt;
  return complete_ ? std::numeric_limits<std::uint64_t>::max() : arrived_;
}

bool ArrivingFile::reached_length() const {
  std::lock_guard lock(mutex_);
  return complete_ && !abandoned_ && arrived_ == length_;
}

}  // namespace dravenil::audio
