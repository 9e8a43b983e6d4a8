#include "dravenil-core/lane.h"

namespace dravenil::core {

float LaneSpan::gain(Frames frame) const {
  const std::uint64_t f = frame.value;
  const std::uint64_t half_in = fade_in.value / 2;
  if (start.value >= half_in) {
    const std::uint64_t a = start.value - half_in;
    if (f >= a && f - a < fade_in.value) return (static_cast<float>(f - a) + 0.5F) / static_cast<float>(fade_in.value);
  }
  const std::uint64_t half_out = fade_out.value / 2;
  if (end.value >= half_out) {
    const std::uint64_t b = end.value - half_out;
    if (f >= b && f - b < fade_out.value)
      return 1.0F - (static_cast<float>(f - b) + 0.5F) / static_cast<float>(fade_out.value);
  }
  return start <= frame && frame < end ? 1.0F : 0.0F;
}

}  // namespace dravenil::core
