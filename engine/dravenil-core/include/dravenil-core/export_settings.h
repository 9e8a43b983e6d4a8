#pragma once

// How a project is set up for export: where it is heard, the file format and
// quality, and whether the mix or one file per track is written.

#include "dravenil-core/destination.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/quality.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dravenil::core {

enum class ExportFormat : std::uint8_t { wav, flac, aac, mp3 };
template <>
struct EnumNames<ExportFormat> {
  static constexpr std::array<std::string_view, 4> names{"wav", "flac", "aac", "mp3"};
};

enum class ExportScope : std::uint8_t { mix, stems };
template <>
struct EnumNames<ExportScope> {
  static constexpr std::array<std::string_view, 2> names{"mix", "stems"};
};

// The stored name exactly (case-sensitive, no surrounding space); anything
// else is no format or scope.
constexpr std::optional<ExportFormat> parse_export_format(std::string_view name) {
  return from_name<ExportFormat>(name);
}
constexpr std::optional<ExportScope> parse_export_scope(std::string_view name) { return from_name<ExportScope>(name); }

// The one format each quality belongs to.
constexpr ExportFormat format_of(Quality quality) {
  switch (quality) {
    case Quality::wav_int16:
    case Quality::wav_int24:
    case Quality::wav_float32:
      return ExportFormat::wav;
    case Quality::flac24:
      return ExportFormat::flac;
    case Quality::aac_mono96:
    case Quality::aac128:
    case Quality::aac160:
      return ExportFormat::aac;
    case Quality::mp3_mono96:
    case Quality::mp3_joint128:
    case Quality::mp3_joint192:
      break;
  }
  return ExportFormat::mp3;
}

struct ExportSettings {
  Destination destination{};
  ExportFormat format = ExportFormat::mp3;
  Quality quality = Quality::mp3_joint128;
  ExportScope scope = ExportScope::mix;

  // A custom destination must lie within -24 to -12 LUFS (InvalidSetting
  // naming custom_target, checked first), and the quality must belong to
  // the format (InvalidSetting naming quality). The scope is free.
  Result<void> validate() const;

  friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

}  // namespace dravenil::core
