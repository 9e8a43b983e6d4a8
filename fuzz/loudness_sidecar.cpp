// The reader of a voice's loudness sidecar, against one fixed track sidecar,
// audio key and file stamp (loudness_records.h), so that inputs grown from
// the seeds get past the identity checks to the stored figure.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "loudness_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace records = dravenil::fuzz::loudness;
  static const dravenil::audio::Sidecar sidecar = records::track_sidecar();
  static const dravenil::core::ContentHash key = records::audio_key();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto figure = dravenil::studio::loudness::parse(text, sidecar, key, records::audio_stamp());
  // A trusted figure is always a finite loudness.
  if (figure && *figure && !std::isfinite(**figure)) std::abort();
  return 0;
}
