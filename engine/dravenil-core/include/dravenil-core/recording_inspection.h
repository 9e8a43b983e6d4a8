#pragma once

// What a closed project package says about its recording, asked before the
// application decides whether a take it started may be thrown away.

#include <cstdint>

namespace dravenil::core {

// The values are the case numbers the engine interface sends.
enum class RecordingInspection : std::uint32_t {
  // No recording row and no recorded media.
  absent = 1,
  // The one recording is a failed start whose files are proven empty.
  proved_empty_failed_start = 2,
  // A recording worth keeping, or one that is not to be judged here.
  retain = 3,
  // The package could not be checked.
  unknown = 4,
};

}  // namespace dravenil::core
