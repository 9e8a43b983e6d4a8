#pragma once

// Which planning branch produced a run: what kind of stretch it removes.

#include "dravenil-core/enum_names.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace dravenil::core::transcript {

enum class CleanUpBranch : std::uint8_t {
  filler = 0,
  word = 1,
  pause = 2,
  sound = 3,
  // No branch; never stored in a run plan.
  none = 4,
};

}  // namespace dravenil::core::transcript

namespace dravenil::core {
template <>
struct EnumNames<transcript::CleanUpBranch> {
  static constexpr std::array<std::string_view, 5> names{"filler", "word", "pause", "sound", "none"};
};
}  // namespace dravenil::core

namespace dravenil::core::transcript {}  // namespace dravenil::core::transcript
