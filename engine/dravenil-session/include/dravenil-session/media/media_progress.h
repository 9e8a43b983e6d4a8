#pragma once

// The answer to an import's progress: its build is running (with the fraction
// done), it is done (with the track's state), or it ended with a failure.

#include <variant>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/track_snapshot.h"

namespace dravenil::session::media {

struct MediaProgress {
  struct Running {
    float fraction = 0.0f;
    friend bool operator==(const Running&, const Running&) = default;
  };
  struct Done {
    core::TrackState state;
    friend bool operator==(const Done&, const Done&) = default;
  };
  struct Ended {
    core::EngineError error;
    friend bool operator==(const Ended&, const Ended&) = default;
  };

  // In wire order: running 1, done 2, ended 3.
  std::variant<Running, Done, Ended> value;

  friend bool operator==(const MediaProgress&, const MediaProgress&) = default;
};

}  // namespace dravenil::session::media
