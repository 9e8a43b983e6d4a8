#pragma once

// One track of a project as the session snapshot shows it.

#include "dravenil-core/content_hash.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/units.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dravenil::core {

// Where a track's media stands. Offline and failed carry the reason shown to
// the user.
struct TrackState {
  struct Decoding {
    friend bool operator==(const Decoding&, const Decoding&) = default;
  };
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Offline {
    std::string reason;
    friend bool operator==(const Offline&, const Offline&) = default;
  };
  struct Failed {
    std::string reason;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Decoding, Ready, Offline, Failed> value;

  friend bool operator==(const TrackState&, const TrackState&) = default;
};

// Whether the track's decoded sample cache is being rebuilt.
enum class CacheRebuild : std::uint8_t { not_rebuilding, queued, running, failed };

template <>
struct EnumNames<CacheRebuild> {
  static constexpr std::array<std::string_view, 4> names{"not_rebuilding", "queued", "running", "failed"};
};

struct TrackSnapshot {
  TrackId id;
  std::string name;
  TrackState state;
  CacheRebuild cache_rebuild = CacheRebuild::not_rebuilding;
  // Length at the session rate.
  Frames frames;
  // The media's own rate.
  SampleRate source_rate;
  // The media was resampled to the session rate on import.
  bool resampled = false;
  // The media had more than one channel and was mixed to mono.
  bool downmixed = false;
  ContentHash content_hash;
  // The speaker the track is assigned to.
  std::optional<ParticipantId> participant;
  // The speaker-detection run that applies to the track.
  std::optional<SpeakerRunId> speaker_run;

  friend bool operator==(const TrackSnapshot&, const TrackSnapshot&) = default;
};

template <>
struct json::VariantNames<TrackState> {
  static constexpr std::array<std::string_view, 4> names{"decoding", "ready", "offline", "failed"};
};
// The payloads are the reason texts: {"offline":"…"}.
void to_json(json::Value& out, const TrackState::Offline& payload);
void to_json(json::Value& out, const TrackState::Failed& payload);
void to_json(json::Value& out, const TrackSnapshot& track);

}  // namespace dravenil::core
