#pragma once

// How the edges of a planned or recorded cut may be placed.

#include "dravenil-core/enum_names.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace dravenil::core {

enum class CutHint : std::uint8_t {
  // The edges are sought near the given word edges by the recognition rule.
  asr = 0,
  // The edges stay where given; only the fade is chosen.
  exact = 1,
  // The edges are fitted inside the cut's bounds.
  protect = 2,
};

template <>
struct EnumNames<CutHint> {
  static constexpr std::array<std::string_view, 3> names{"asr", "exact", "protect"};
};

}  // namespace dravenil::core
