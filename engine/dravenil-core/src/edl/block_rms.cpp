#include "edl/block_rms.h"

#include <algorithm>
#include <cmath>

namespace dravenil::core::edl {

std::vector<float> block_rms(std::span<const float> samples, std::uint64_t block) {
  const std::size_t size = static_cast<std::size_t>(std::max<std::uint64_t>(block, 1));
  std::vector<float> levels;
  levels.reserve(samples.size() / size + 1);
  for (std::size_t first = 0; first < samples.size(); first += size) {
    const auto part = samples.subspan(first, std::min(size, samples.size() - first));
    // Summed in sample order in 32-bit floats: placement compares these
    // levels with thresholds, so the rounding must not depend on the
    // compiler's choice of order or width.
    float sum = -0.0F;
    for (float sample : part) sum += sample * sample;
    levels.push_back(std::sqrt(sum / static_cast<float>(part.size())));
  }
  return levels;
}

}  // namespace dravenil::core::edl
