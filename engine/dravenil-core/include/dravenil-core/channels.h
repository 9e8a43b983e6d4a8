#pragma once

// The channel layout of rendered or measured output.

#include <cstdint>

namespace dravenil::core {

enum class Channels : std::uint8_t { mono, stereo };

}  // namespace dravenil::core
