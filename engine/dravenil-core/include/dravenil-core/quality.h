#pragma once

// The export quality of a project: the format, channels and bit rate of the
// exported file. The project database keeps it by name.

#include "dravenil-core/enum_names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dravenil::core {

// In their fixed order; the order is also the quality's index on the
// engine interface.
enum class Quality : std::uint8_t {
  wav_int16,
  wav_int24,
  wav_float32,
  flac24,
  aac_mono96,
  aac128,
  aac160,
  mp3_mono96,
  mp3_joint128,
  mp3_joint192,
};
template <>
struct EnumNames<Quality> {
  static constexpr std::array<std::string_view, 10> names{"wav_int16",    "wav_int24",   "wav_float32", "flac24",
                                                          "aac_mono96",   "aac128",      "aac160",      "mp3_mono96",
                                                          "mp3_joint128", "mp3_joint192"};
};

// The quality stored as `name`: exact and case-sensitive, no surrounding
// space; anything else is no quality.
constexpr std::optional<Quality> parse_quality(std::string_view name) { return from_name<Quality>(name); }

}  // namespace dravenil::core
