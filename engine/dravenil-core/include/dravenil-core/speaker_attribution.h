#pragma once

// Who speaks a transcript token, and how sure the engine is of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

namespace dravenil::core {

enum class AttributionState : std::uint8_t {
  manual,
  manual_track,
  track,
  suggested,
  ambiguous,
  no_evidence,
  unassigned,
  not_analyzed,
};

template <>
struct EnumNames<AttributionState> {
  static constexpr std::array<std::string_view, 8> names{"manual",    "manual_track", "track",      "suggested",
                                                         "ambiguous", "no_evidence",  "unassigned", "not_analyzed"};
};

// Why speaker detection attached (or did not attach) a token to a speaker.
enum class AttachmentReason : std::uint8_t {
  exclusive_majority,
  insufficient_exclusive_support,
  no_exclusive_majority,
  no_activity,
  outside_source,
  zero_duration,
  competing_speech_candidates,
};

template <>
struct EnumNames<AttachmentReason> {
  static constexpr std::array<std::string_view, 7> names{
      "exclusive_majority", "insufficient_exclusive_support", "no_exclusive_majority", "no_activity", "outside_source",
      "zero_duration",      "competing_speech_candidates"};
};

struct SpeakerAttribution {
  AttributionState state = AttributionState::not_analyzed;
  std::optional<ParticipantId> participant;  // the speaker the token is given to
  std::optional<SpeakerRunId> run_id;        // the detection run it came from
  std::vector<ParticipantId> candidates;     // the participants in question
  std::optional<AttachmentReason> reason;

  // State not_analyzed with everything else empty: the attribution of
  // pauses, sounds and words no detection has looked at.
  static SpeakerAttribution not_analyzed() { return {}; }

  friend bool operator==(const SpeakerAttribution&, const SpeakerAttribution&) = default;
};

// {"state":…,"participant":…,"run_id":…,"candidates":[…],"reason":…}, absent
// values as null.
void to_json(json::Value& out, const SpeakerAttribution& attribution);

}  // namespace dravenil::core
