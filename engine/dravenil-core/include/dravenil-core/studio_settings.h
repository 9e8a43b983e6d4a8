#pragma once

// The studio switches of a project: clean-up (hum and room noise) with its
// amount, and levels (riding and balance between voices). Stored in the
// project row; a new project has everything off with the amount `medium`.

#include "dravenil-core/enum_names.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace dravenil::core {

enum class CleanupAmount : std::uint8_t { light, medium };
template <>
struct EnumNames<CleanupAmount> {
  static constexpr std::array<std::string_view, 2> names{"light", "medium"};
};

struct StudioSettings {
  bool cleanup_on = false;
  CleanupAmount cleanup_amount = CleanupAmount::medium;
  bool levels_on = false;

  // Some processing is asked for.
  bool any_on() const { return cleanup_on || levels_on; }

  friend bool operator==(const StudioSettings&, const StudioSettings&) = default;
};

}  // namespace dravenil::core
