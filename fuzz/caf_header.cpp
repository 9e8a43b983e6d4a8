// The check of a recorded CAF file's header, at the project rates recording
// uses. A header it takes is the recorded header for the file's length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "dravenil-audio/recorded_caf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace caf = dravenil::audio::recorded_caf;
  if (size < caf::header_size) return 0;
  const std::span<const std::uint8_t, caf::header_size> first(data, caf::header_size);
  for (const std::uint32_t rate : {8000u, 16000u, 44100u, 48000u, 96000u}) {
    const auto extent = caf::inspect(first, size, rate);
    if (!extent) continue;
    if (extent->frames != (size - caf::header_size) / 4 || extent->trailing_bytes != size % 4) std::abort();
    if (extent->sealed && !std::ranges::equal(first, caf::header(rate, true, extent->frames))) std::abort();
  }
  return 0;
}
