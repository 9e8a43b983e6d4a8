#pragma once

// Replace-all as corrections: every word whose own text holds matches of the
// query (matches across words are left alone) gets one correction with all
// its matches replaced. Corrections are overlay edits: the stored words stay.
// Any error refuses the whole replace-all: InvalidCorrection from the
// normaliser (an empty replacement cannot delete text), InvalidRange for a
// revision newer than the published one or offsets that do not fall on a
// character, StaleToken for an older revision, UnknownToken for a match in a
// token that is not a word of a track.

#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session {
struct Open;
}
namespace dravenil::session::transcript {
struct ReplaceAllCommand;
}

namespace dravenil::session::transcript::replace_all {

// A command made against `expected` reads the view at `current` only when
// they are equal: InvalidRange for a newer one, StaleToken for an older.
core::Result<void> require_revision(core::Revision current, core::Revision expected);

// The correction edits in word order; empty when nothing changes.
core::Result<std::vector<core::NewEdit>> corrections(const Open& state, const ReplaceAllCommand& command);

}  // namespace dravenil::session::transcript::replace_all
