#pragma once

// A recording made into a project, as the session snapshot shows it.

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/units.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravenil::core {

enum class RecordingSourceState : std::uint8_t {
  prepared,
  recording,
  interrupted,
  sealed,
  attached,
  failed_start,
};

template <>
struct EnumNames<RecordingSourceState> {
  static constexpr std::array<std::string_view, 6> names{"prepared", "recording", "interrupted",
                                                         "sealed",   "attached",  "failed_start"};
};

// What the recorded source was found to hold.
enum class RecordingSourceContent : std::uint8_t { unknown, empty, audio };

template <>
struct EnumNames<RecordingSourceContent> {
  static constexpr std::array<std::string_view, 3> names{"unknown", "empty", "audio"};
};

// A mark set while recording.
struct RecordingCue {
  std::uint32_t number = 0;
  Frames frame;
  bool unavailable = false;

  friend bool operator==(const RecordingCue&, const RecordingCue&) = default;
};

struct RecordingSummary {
  RecordingId id;
  RecordingSourceState state = RecordingSourceState::prepared;
  // Input routes recorded.
  std::uint8_t route_count = 0;
  // Frames checkpointed so far.
  Frames checkpoint;
  // The usable length once sealed.
  std::optional<Frames> usable;
  RecordingSourceContent source_content = RecordingSourceContent::unknown;
  // An interrupted take still needs recovery.
  bool requires_recovery = false;
  // In the unit the recording intake keeps; not interpreted here.
  std::uint64_t started_utc = 0;
  SampleRate rate;
  // The failure code of a failed recording.
  std::optional<std::string> failure;
  std::vector<RecordingCue> cues;

  friend bool operator==(const RecordingSummary&, const RecordingSummary&) = default;
};

void to_json(json::Value& out, const RecordingCue& cue);
void to_json(json::Value& out, const RecordingSummary& recording);

}  // namespace dravenil::core
