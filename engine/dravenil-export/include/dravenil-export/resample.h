#pragma once

// The export's rate change: the mono mix at the session rate converted to the
// output rate with the media cache's windowed-sinc stream. Slices of any size
// go in; over the resampler's life exactly converted_frames(total input)
// frames come out, so the stream's frame count check holds. push, any number
// of times, then finish once; after an error the resampler is not used again.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dravenil-core/engine_error.h"

namespace dravenil::audio {
class SincStream;
}

namespace dravenil::exporting::resample {

class Resampler {
 public:
  // InvalidSetting (output_rate) when the converter refuses the ratio.
  static core::Result<Resampler> make(std::uint32_t from_rate, std::uint32_t to_rate);

  Resampler(Resampler&&) noexcept;
  Resampler& operator=(Resampler&&) noexcept;
  ~Resampler();

  // Appends the output of every full 1024-frame chunk; the rest waits.
  core::Result<void> push(std::span<const float> input, std::vector<float>& out);
  // Appends the held-back tail, cut to the exact converted length.
  core::Result<void> finish(std::vector<float>& out);

  std::uint64_t total_in() const;
  std::uint64_t produced() const;
  std::uint32_t from_rate() const;
  std::uint32_t to_rate() const;

 private:
  explicit Resampler(std::unique_ptr<audio::SincStream> stream);

  std::unique_ptr<audio::SincStream> stream_;
};

}  // namespace dravenil::exporting::resample
