#pragma once

// The ID3v2.4.0 tag at the front of every exported MP3: the caller's title
// and year, the chapters, the programme length ("TLEN") and the encoder
// ("TSSE"). Chapters that cannot be written are dropped with their reason
// while the rest of the tag stands; anything else wrong with the tag refuses
// it as InvalidSetting (tag).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-export/id3/chapters.h"

namespace dravenil::exporting::id3 {

struct Title {
  std::string text;
  friend bool operator==(const Title&, const Title&) = default;
};
struct Year {
  std::uint16_t value = 0;
  friend bool operator==(const Year&, const Year&) = default;
};
using Id3Frame = std::variant<Title, Year>;

inline constexpr std::string_view encoder_description = "Dravenil MP3 (derived from ISO-11172-3 1993)";

struct Tag {
  std::vector<std::uint8_t> bytes;
  std::optional<ChapterRefusal> chapters_refused;
};

// At most one title and one year; a year above 9999 and a title holding NUL
// are refused.
core::Result<Tag> tag_with_chapters(std::span<const Id3Frame> tags, std::span<const core::ChapterMark> chapters,
                                    std::uint64_t duration_ms);

}  // namespace dravenil::exporting::id3
