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
        "SyncedFolder",  "ResampledOnImport",   "DownmixedOnImport", "RetireListOverflow",
        "LowFillerRecall", "OrphanedEdits", "SpeechAssetsMissing", "TranscriptStale"};
};

struct Warning {
    WarningCode code = WarningCode::SyncedFolder;
    // The track the warning is about, if any.
    std::optional<TrackId> track;
    // The sentence shown to the user.
    std::string text;

    friend bool operator==(const Warning&, const Warning&) = default;
};

void to_json(json::Value& out, const Warning& warning);

}  // namespace dravenil::core
