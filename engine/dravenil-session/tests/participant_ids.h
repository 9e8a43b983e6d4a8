#pragma once

// Three participants the participant tests hand tokens between.

#include "dravenil-core/ids.h"

namespace dravenil::session::testing {

inline const core::ParticipantId kA = *core::ParticipantId::parse("10000000-0000-4000-8000-00000000000a");
inline const core::ParticipantId kB = *core::ParticipantId::parse("10000000-0000-4000-8000-00000000000b");
inline const core::ParticipantId kC = *core::ParticipantId::parse("10000000-0000-4000-8000-00000000000c");

}  // namespace dravenil::session::testing
