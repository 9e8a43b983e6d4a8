#pragma once

// Why a planned run needs a human look before it is cut.

#include "dravenil-core/enum_names.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace dravenil::core::transcript::deletion {

enum class ReviewReason : std::uint8_t {
  // The removed span holds more than one voiced segment.
  multi_segment = 0,
  // The cut would also remove a kept word of another track.
  overlaps_other_track = 1,
};

}  // namespace dravenil::core::transcript::deletion

namespace dravenil::core {
template <>
struct EnumNames<transcript::deletion::ReviewReason> {
  static constexpr std::array<std::string_view, 2> names{"multi_segment", "overlaps_other_track"};
};
}  // namespace dravenil::core

namespace dravenil::core::transcript::deletion {}  // namespace dravenil::core::transcript::deletion
