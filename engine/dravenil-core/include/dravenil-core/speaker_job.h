#pragma once

// A speaker-detection job as the session snapshot lists it.

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace dravenil::core {

enum class SpeakerFailureCode : std::uint8_t {
  model_output_invalid,
  speaker_model_unavailable,
  engine_error,
  lease_revoked,
  stale_source,
};

template <>
struct EnumNames<SpeakerFailureCode> {
  static constexpr std::array<std::string_view, 5> names{"model_output_invalid", "speaker_model_unavailable",
                                                         "engine_error", "lease_revoked", "stale_source"};
};

struct SpeakerJobOutcome {
  struct Published {
    friend bool operator==(const Published&, const Published&) = default;
  };
  struct Failed {
    SpeakerFailureCode code = SpeakerFailureCode::engine_error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };

  std::variant<Published, Failed, Cancelled> value;

  friend bool operator==(const SpeakerJobOutcome&, const SpeakerJobOutcome&) = default;
};

struct SpeakerJobState {
  struct Queued {
    friend bool operator==(const Queued&, const Queued&) = default;
  };
  struct Running {
    // The fraction done, 0 to 1.
    float fraction = 0.0F;
    friend bool operator==(const Running&, const Running&) = default;
  };
  struct Publishing {
    friend bool operator==(const Publishing&, const Publishing&) = default;
  };
  struct Ended {
    SpeakerJobOutcome outcome;
    friend bool operator==(const Ended&, const Ended&) = default;
  };

  std::variant<Queued, Running, Publishing, Ended> value;

  friend bool operator==(const SpeakerJobState&, const SpeakerJobState&) = default;
};

struct SpeakerJob {
  JobId job_id;
  TrackId track_id;
  SpeakerJobState state;

  friend bool operator==(const SpeakerJob&, const SpeakerJob&) = default;
};

// "published", "cancelled" or {"failed":code}.
template <>
struct json::VariantNames<SpeakerJobOutcome> {
  static constexpr std::array<std::string_view, 3> names{"published", "failed", "cancelled"};
};
void to_json(json::Value& out, const SpeakerJobOutcome::Failed& payload);

// "queued", {"running":fraction}, "publishing" or {"ended":outcome}.
template <>
struct json::VariantNames<SpeakerJobState> {
  static constexpr std::array<std::string_view, 4> names{"queued", "running", "publishing", "ended"};
};
void to_json(json::Value& out, const SpeakerJobState::Running& payload);
void to_json(json::Value& out, const SpeakerJobState::Ended& payload);
void to_json(json::Value& out, const SpeakerJob& job);

}  // namespace dravenil::core
