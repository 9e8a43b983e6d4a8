#pragma once

// The project's choice of companion files to write beside an exported
// programme: the transcript formats, the chapters file and speaker names.

#include "dravenil-core/enum_names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravenil::core {

// Ordered by value (Vtt < Srt < Text < Json); a set of formats is kept in
// this order. The names are the stored texts and the file extensions.
enum class TranscriptFormat : std::uint8_t { Vtt, Srt, Text, Json };

template <>
struct EnumNames<TranscriptFormat> {
  static constexpr std::array<std::string_view, 4> names{"vtt", "srt", "txt", "json"};
};

// The file extension (without the dot), which is also the stored name.
constexpr std::string_view extension(TranscriptFormat format) { return to_name(format); }

struct CompanionSettings {
  // Write the chapters file; absent when the project has no choice of its
  // own.
  std::optional<bool> include_chapters;
  std::vector<TranscriptFormat> transcript_formats;
  // Put speaker names into the transcript files.
  bool speaker_names = false;

  // The settings with `transcript_formats` sorted and without repeats.
  CompanionSettings normalised() const;

  // The stored text of `transcript_formats`: the names joined by ",", in
  // list order; the empty list is the empty text.
  std::string formats_text() const;

  // Reads a stored formats text: the empty text, or names joined by ","
  // exactly as formats_text writes them for normalised settings (strictly
  // ascending, no spaces, no other case). Nothing for any other text.
  static std::optional<std::vector<TranscriptFormat>> parse_formats(std::string_view text);

  friend bool operator==(const CompanionSettings&, const CompanionSettings&) = default;
};

}  // namespace dravenil::core
