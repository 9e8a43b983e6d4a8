#pragma once

// An alignment job of a project as the session snapshot lists it.

#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/units.h"

#include <array>
#include <string_view>
#include <variant>

namespace dravenil::core {

// What a job aligns: the whole track, or a window of it.
struct AlignmentKind {
  struct Whole {
    friend bool operator==(const Whole&, const Whole&) = default;
  };
  struct Window {
    Frames from;
    Frames to;
    friend bool operator==(const Window&, const Window&) = default;
  };

  std::variant<Whole, Window> value;

  friend bool operator==(const AlignmentKind&, const AlignmentKind&) = default;
};

struct AlignmentJobState {
  struct Queued {
    friend bool operator==(const Queued&, const Queued&) = default;
  };
  struct Running {
    // The fraction done, 0 to 1.
    float fraction = 0.0F;
    friend bool operator==(const Running&, const Running&) = default;
  };
  struct Storing {
    friend bool operator==(const Storing&, const Storing&) = default;
  };
  struct Ended {
    AlignmentOutcome outcome;
    friend bool operator==(const Ended&, const Ended&) = default;
  };

  std::variant<Queued, Running, Storing, Ended> value;

  friend bool operator==(const AlignmentJobState&, const AlignmentJobState&) = default;
};

struct AlignmentJob {
  JobId job_id;
  TrackId track_id;
  AlignmentKind kind;
  AlignmentJobState state;

  friend bool operator==(const AlignmentJob&, const AlignmentJob&) = default;
};

// "whole" or {"window":{"from":n,"to":n}}.
template <>
struct json::VariantNames<AlignmentKind> {
  static constexpr std::array<std::string_view, 2> names{"whole", "window"};
};
void to_json(json::Value& out, const AlignmentKind::Window& payload);

// "queued", {"running":fraction}, "storing" or {"ended":outcome}.
template <>
struct json::VariantNames<AlignmentJobState> {
  static constexpr std::array<std::string_view, 4> names{"queued", "running", "storing", "ended"};
};
void to_json(json::Value& out, const AlignmentJobState::Running& payload);
void to_json(json::Value& out, const AlignmentJobState::Ended& payload);
void to_json(json::Value& out, const AlignmentJob& job);

}  // namespace dravenil::core
