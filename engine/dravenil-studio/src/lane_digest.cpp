#include "dravenil-studio/lane_digest.h"

#include <array>
#include <cstdint>

namespace dravenil::studio::lanes {

namespace {

void put(core::ContentHasher& hasher, std::uint64_t value) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  hasher.update(bytes);
}

}  // namespace

core::ContentHash spans_digest(std::span<const core::LaneSpan> spans) {
  core::ContentHasher hasher;
  put(hasher, spans.size());
  for (const core::LaneSpan& span : spans) {
    put(hasher, span.start.value);
    put(hasher, span.end.value);
    put(hasher, span.fade_in.value);
    put(hasher, span.fade_out.value);
  }
  return hasher.finish();
}

}  // namespace dravenil::studio::lanes
