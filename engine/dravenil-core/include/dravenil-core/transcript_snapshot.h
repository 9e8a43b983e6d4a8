#pragma once

// The state of one track's transcript as the session snapshot shows it.

#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/stored_enums.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dravenil::core {

// Where a track's transcription stands.
struct TranscriptState {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Registered {
    friend bool operator==(const Registered&, const Registered&) = default;
  };
  struct Running {
    // Progress, 0 to 1.
    float fraction = 0.0F;
    friend bool operator==(const Running&, const Running&) = default;
  };
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Failed {
    TranscriptionFailure failure;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };

  std::variant<None, Registered, Running, Ready, Failed, Cancelled> value;

  friend bool operator==(const TranscriptState&, const TranscriptState&) = default;
};

// Where the alignment of a track's transcript stands.
struct TranscriptAlignment {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Due {
    friend bool operator==(const Due&, const Due&) = default;
  };
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Failed {
    AlignmentFailure failure = AlignmentFailure::engine_error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<None, Due, Ready, Failed> value;

  friend bool operator==(const TranscriptAlignment&, const TranscriptAlignment&) = default;
};

struct TranscriptSnapshot {
  TrackId track_id;
  std::optional<TranscriptId> transcript_id;
  std::optional<Engine> engine;
  // A locale identifier.
  std::optional<std::string> locale;
  TextDirection direction = TextDirection::left_to_right;
  // The speech model used.
  std::optional<std::string> model;
  TranscriptState state;
  TranscriptAlignment alignment;
  // The running transcription job.
  std::optional<JobId> job;
  std::uint32_t word_count = 0;
  std::uint32_t filler_count = 0;
  std::uint32_t untrimmed_count = 0;

  friend bool operator==(const TranscriptSnapshot&, const TranscriptSnapshot&) = default;
};

// "none", "registered", {"running":fraction}, "ready",
// {"failed":{"code":…,"os_code":…}} or "cancelled".
template <>
struct json::VariantNames<TranscriptState> {
  static constexpr std::array<std::string_view, 6> names{"none",  "registered", "running",
                                                         "ready", "failed",     "cancelled"};
};
void to_json(json::Value& out, const TranscriptState::Running& payload);
void to_json(json::Value& out, const TranscriptState::Failed& payload);

// "none", "due", "ready" or {"failed":failure}.
template <>
struct json::VariantNames<TranscriptAlignment> {
  static constexpr std::array<std::string_view, 4> names{"none", "due", "ready", "failed"};
};
void to_json(json::Value& out, const TranscriptAlignment::Failed& payload);
void to_json(json::Value& out, const TranscriptSnapshot& transcript);

}  // namespace dravenil::core
