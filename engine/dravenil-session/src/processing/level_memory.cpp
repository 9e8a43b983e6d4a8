#include "processing/level_memory.h"

#include <algorithm>
#include <utility>

namespace dravenil::session::processing::live {

void Memory::keep_reading(const ReadingKey& key, Reading reading) {
  Reading replaced;
  {
    std::lock_guard lock(mutex_);
    Reading& slot = readings_[key];
    replaced = std::exchange(slot, std::move(reading));
  }
  // The replaced reading is let go outside the lock.
}

void Memory::retain(std::span<const ReadingKey> keys) {
  std::map<ReadingKey, Reading> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = readings_.begin(); it != readings_.end();) {
      if (std::ranges::find(keys, it->first) == keys.end()) {
        dropped.insert(readings_.extract(it++));
      } else {
        ++it;
      }
    }
  }
}

Memory::Reading Memory::reading(const ReadingKey& key) const {
  std::lock_guard lock(mutex_);
  const auto found = readings_.find(key);
  return found == readings_.end() ? nullptr : found->second;
}

}  // namespace dravenil::session::processing::live
