#pragma once

// Test folders are the audio test support's: fresh, and removed with
// everything in them (read-only folders included) when the test ends.

#include "media_writer.h"

namespace dravenil::session::testing {
using audio::testing::TempDir;
}  // namespace dravenil::session::testing
