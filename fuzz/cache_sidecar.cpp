// The reader of a cache entry's sidecar (<track>.json). A sidecar it accepts
// must be written back as bytes that read as the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "dravenil-audio/sidecar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace audio = dravenil::audio;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const audio::SidecarParse read = audio::sidecar::parse(bytes);
  const auto* parsed = std::get_if<audio::SidecarParse::Parsed>(&read.value);
  if (parsed == nullptr) return 0;
  const audio::SidecarParse again = audio::sidecar::parse(audio::sidecar::to_bytes(parsed->sidecar));
  if (again != read) std::abort();
  return 0;
}
