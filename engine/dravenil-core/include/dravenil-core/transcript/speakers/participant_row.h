#pragma once

// One participant of a project as the store reads it: a named speaker with
// its colour. Participants are never deleted; merging or deleting one
// retires it.

#include "dravenil-core/ids.h"

#include <string>

namespace dravenil::core::transcript::speakers {

struct ParticipantRow {
  std::string name;
  // Stored and returned unchanged.
  std::string colour;
  ParticipantId id;
  bool retired = false;

  friend bool operator==(const ParticipantRow&, const ParticipantRow&) = default;
};

}  // namespace dravenil::core::transcript::speakers
