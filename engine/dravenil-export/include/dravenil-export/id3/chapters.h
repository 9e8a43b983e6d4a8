#pragma once

// The chapter frames of an MP3's tag: one top-level, ordered table of
// contents ("CTOC", element id "toc") and one "CHAP" per mark, each carrying
// its title in an embedded "TIT2". A chapter set that cannot be written whole
// is refused whole, so a player never sees half the chapters.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "dravenil-export/id3/frame.h"

namespace dravenil::core {
struct ChapterMark;
}

namespace dravenil::exporting::id3 {

// Why the chapters were left out: 256 marks or more, a NUL in a title, a
// time of 2^32 ms or more or a title too long for a frame.
enum class ChapterRefusal : std::uint8_t { TooMany, Nul, TooLong };

namespace chapters {

// Nothing for no marks; otherwise "CTOC" followed by every "CHAP" in order.
std::expected<std::vector<Frame>, ChapterRefusal> frames(std::span<const core::ChapterMark> marks);

}  // namespace chapters

}  // namespace dravenil::exporting::id3
