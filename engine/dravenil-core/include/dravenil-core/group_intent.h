#pragma once

// What a transcription group operation was asked to do, as its row in
// `transcription_operations` keeps it (the `intent` column).
//
// JSON: one flat object, the choice's five members first and then the
// members and the attempt: {"kind":"Run","engine":"whisper","locale":"en-US",
// "model":null,"keep_edits":true,"members":[["<track>",null]],"attempt":null}.
// "model" and "attempt" are always written and read as absent when missing;
// a locale or model text that fails its check is refused with its own
// message ("not a locale identifier", "not a model id (64 hex characters)").

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/uuid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace dravenil::core {

// Which tracks a group transcribes: those still without a transcript, the
// files an import adds, or the tracks named in the run.
enum class OperationKind : std::uint8_t { remaining, add_files, run };
template <>
struct EnumNames<OperationKind> {
  static constexpr std::array<std::string_view, 3> names{"Remaining", "AddFiles", "Run"};
};

// The user's choice for a group: engine, locale and model, and whether the
// tracks' existing overlay edits are kept across the new transcripts.
struct GroupChoice {
  OperationKind kind;
  Engine engine;
  Locale locale;
  std::optional<ModelId> model;
  bool keep_edits = false;

  friend bool operator==(const GroupChoice&, const GroupChoice&) = default;
};

struct GroupIntent {
  GroupChoice choice;
  // Each track of the group with the transcript it had when the group began.
  std::vector<std::pair<TrackId, std::optional<TranscriptId>>> members;
  std::optional<Uuid> attempt;

  friend bool operator==(const GroupIntent&, const GroupIntent&) = default;
};

void to_json(json::Value& out, const GroupIntent& intent);
json::Result<GroupIntent> from_json(const json::Node& node, std::type_identity<GroupIntent>);

}  // namespace dravenil::core
