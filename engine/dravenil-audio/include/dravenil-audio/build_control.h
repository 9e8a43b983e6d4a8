#pragma once

// The progress and cancel flag of a cache build, shared between the building
// thread and its controllers; it also serves other long jobs as their cancel
// flag. Both fields are relaxed atomics: cancel may be called from any thread
// at any time, and readers of the progress may see a slightly old value.

#include <atomic>

namespace dravenil::audio {

class BuildControl {
 public:
  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool is_cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Progress from 0 to 1.
  float fraction() const { return fraction_.load(std::memory_order_relaxed); }
  void set_fraction(float value) { fraction_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<float> fraction_{0.0f};
  std::atomic<bool> cancelled_{false};
};

}  // namespace dravenil::audio
