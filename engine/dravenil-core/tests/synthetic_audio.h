#pragma once

// Speech-like test audio built piece by piece: voiced bursts (a few
// harmonics of a gliding pitch with a syllable envelope), breaths (soft
// broadband noise), room tone (very soft noise) and digital silence.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace dravenil::core::testing {

class SyntheticAudio {
 public:
  explicit SyntheticAudio(std::uint32_t rate, std::uint32_t seed = 1) : rate_(rate), gen_(seed) {}

  // A voiced burst: 4 harmonics of a pitch gliding around `pitch_hz`,
  // shaped into syllables of about 180 ms, peaking near `level`, with room
  // tone underneath.
  SyntheticAudio& speech(double seconds, float level = 0.4F, double pitch_hz = 140.0) {
    const std::size_t n = frames(seconds);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / rate_;
      const double pitch = pitch_hz * (1.0 + 0.08 * std::sin(2.0 * pi * 1.7 * t));
      phase_ += 2.0 * pi * pitch / rate_;
      double voice = 0.0;
      for (int h = 1; h <= 4; ++h) voice += std::sin(h * phase_) / h;
      const double syllable = 0.7 + 0.3 * std::sin(2.0 * pi * t / 0.18);
      samples_.push_back(static_cast<float>(level * 0.5 * syllable * voice) + room());
    }
    return *this;
  }
  // A breath: broadband noise at `level` RMS.
  SyntheticAudio& breath(double seconds, float level = 0.03F) {
    std::normal_distribution<float> noise(0.0F, level);
    for (std::size_t i = frames(seconds); i > 0; --i) samples_.push_back(noise(gen_) + room());
    return *this;
  }
  // Room tone alone.
  SyntheticAudio& room_tone(double seconds) {
    for (std::size_t i = frames(seconds); i > 0; --i) samples_.push_back(room());
    return *this;
  }
  // Exact digital silence.
  SyntheticAudio& silence(double seconds) {
    samples_.insert(samples_.end(), frames(seconds), 0.0F);
    return *this;
  }

  std::uint64_t size() const { return samples_.size(); }
  const std::vector<float>& samples() const { return samples_; }

 private:
  static constexpr double pi = 3.141592653589793;

  std::size_t frames(double seconds) const { return static_cast<std::size_t>(std::llround(seconds * rate_)); }
  float room() { return room_noise_(gen_); }

  std::uint32_t rate_;
  std::mt19937 gen_;
  std::normal_distribution<float> room_noise_{0.0F, 0.0005F};
  double phase_ = 0.0;
  std::vector<float> samples_;
};

}  // namespace dravenil::core::testing
