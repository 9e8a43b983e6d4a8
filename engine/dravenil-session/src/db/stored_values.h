#pragma once

// Stored forms shared by every row writer of the session database.

#include <cstdint>
#include <limits>

#include "dravenil-core/units.h"

namespace dravenil::session::db {

// Frame counts and sequence numbers are stored as signed 64-bit integers; a value
// beyond that range is clamped rather than wrapped into a negative number.
inline std::int64_t stored_u64(std::uint64_t value) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(value > max ? max : value);
}

inline std::int64_t stored_frames(core::Frames frames) { return stored_u64(frames.value); }

}  // namespace dravenil::session::db
