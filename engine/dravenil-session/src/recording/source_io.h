#pragma once

// What reading a recorded source and repairing one share.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "dravenil-core/engine_error.h"

namespace dravenil::session::recording::source {

// Hashing, copying and comparing stream through one buffer of this size per file.
inline constexpr std::size_t kChunk = 65536;
// A frame count at or past this would overflow the byte count of a file.
inline constexpr std::uint64_t kExtentLimit = std::uint64_t{1} << 62;

inline core::EngineError unreadable(const std::filesystem::path& path, const char* reason) {
  return core::EngineError::MediaUnreadable{path.string(), reason};
}

}  // namespace dravenil::session::recording::source
