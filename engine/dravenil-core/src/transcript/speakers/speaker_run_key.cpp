#include "dravenil-core/transcript/speakers/speaker_run_key.h"

namespace dravenil::core::transcript::speakers {

SpeakerRunKey SpeakerRunKey::current(const ContentHash& content_hash, std::uint32_t cache_format_version,
                                     std::uint32_t sample_rate, std::uint64_t frames, bool resampled, bool downmixed) {
  return SpeakerRunKey{
      std::string(current_profile), content_hash, frames, cache_format_version, sample_rate, resampled, downmixed};
}

std::uint64_t SpeakerRunKey::covered_cells() const {
  if (frames == 0 || sample_rate == 0) return 0;
  // frames × 100 can pass 64 bits; the cell count is held at the largest
  // value rather than wrapped.
  const unsigned __int128 hundredths = static_cast<unsigned __int128>(frames) * 100;
  const unsigned __int128 cells = (hundredths + sample_rate - 1) / sample_rate;
  const unsigned __int128 largest = ~std::uint64_t{0};
  return static_cast<std::uint64_t>(cells < largest ? cells : largest);
}

}  // namespace dravenil::core::transcript::speakers
