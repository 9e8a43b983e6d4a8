#pragma once

// A condition of an open project that the user should know about, as the
// session snapshot lists it.

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravenil::core {

// Written with capitalised names, unlike most enumerations of the snapshot.
enum class WarningCode : std::uint8_t {
  SyncedFolder,
  ResampledOnImport,
  DownmixedOnImport,
  RetireListOverflow,
  LowFillerRecall,
  OrphanedEdits,
  // Part of the vocabulary the application knows; the engine never raises it.
  SpeechAssetsMissing,
  TranscriptStale,
};

template <>
struct EnumNames<WarningCode> {
  static constexpr std::array<std::string_view, 8> names{
      "SyncedFolder",    "ResampledOnImport", "DownmixedOnImport",   "RetireListOverflow",
      "LowFillerRecall", "OrphanedEdits",     "SpeechAssetsMissing", "TranscriptStale"};
};

struct Warning {
  WarningCode code = WarningCode::SyncedFolder;
  // The track the warning is about, if any.
  std::optional<TrackId> track;
  // The sentence shown to the user.
  std::string text;

  // The warnings with their sentences. A rate is written as its number and " Hz".
  static Warning synced_folder();
  static Warning resampled_on_import(const TrackId& track, std::string_view name, std::uint32_t media_rate,
                                     std::uint32_t session_rate);
  static Warning downmixed_on_import(const TrackId& track, std::string_view name);
  // `count`: how often superseded edit lists piled up for the audio device.
  static Warning retire_list_overflow(std::uint64_t count);
  static Warning low_filler_recall(const TrackId& track);
  static Warning orphaned_edits(std::uint32_t count);
  // `name` absent when the track is not known; `finding` while the pauses
  // are being found.
  static Warning transcript_stale(const TrackId& track, std::optional<std::string_view> name, bool finding);

  friend bool operator==(const Warning&, const Warning&) = default;
};

void to_json(json::Value& out, const Warning& warning);

}  // namespace dravenil::core
