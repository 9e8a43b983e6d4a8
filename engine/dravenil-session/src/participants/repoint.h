#pragma once

// Moving a participant's assigned words to another participant (or to none)
// when it is merged or deleted, without taking over words that later
// assignments gave to someone else.

#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_payload.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"

namespace dravenil::session::participants::repoint {

// One assign-speaker edit to `target` for every stretch that an assignment to
// `participant` among the effective `overlays` still decides: its span less the
// spans of later assignments on the same track, plus every word (not a pause)
// of `tokens` on that track lying mostly in the span and neither mostly in a
// later assignment nor mostly covered already. Edits come in overlay order,
// then in time order.
std::vector<core::NewEdit> repointed(std::span<const core::ViewOverlay> overlays, std::span<const core::Token> tokens,
                                     const core::ParticipantId& participant,
                                     const std::optional<core::ParticipantId>& target);

}  // namespace dravenil::session::participants::repoint
