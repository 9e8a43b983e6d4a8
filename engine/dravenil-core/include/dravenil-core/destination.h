#pragma once

// Where an export is heard, which fixes its loudness target: a podcast
// directory, a streaming service, radio and TV, or a custom whole LUFS value.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/enum_names.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace dravenil::core {

enum class DestinationKind : std::uint8_t { apple_podcasts, spotify, broadcast, custom };
template <>
struct EnumNames<DestinationKind> {
  static constexpr std::array<std::string_view, 4> names{"apple_podcasts", "spotify", "broadcast", "custom"};
};

struct Destination {
  DestinationKind kind = DestinationKind::apple_podcasts;
  // The target of a custom destination, in whole LUFS; ignored by the others.
  std::int8_t custom_lufs = 0;

  static constexpr Destination custom(std::int8_t lufs) { return Destination{DestinationKind::custom, lufs}; }

  // -16, -14 and -23 LUFS for the built-in destinations; a custom value must lie
  // within -24 to -12 LUFS, else InvalidSetting naming custom_target.
  Result<float> target_lufs() const;

  // Two destinations are the same when their kinds are, and for custom their values.
  friend constexpr bool operator==(const Destination& a, const Destination& b) {
    return a.kind == b.kind && (a.kind != DestinationKind::custom || a.custom_lufs == b.custom_lufs);
  }
};

}  // namespace dravenil::core
