#pragma once

// The export snapshot of the open project: what the companion files of an
// export are written from, taken under the core lock at the moment the
// export's programme is fixed.

#include "dravenil-core/export/export_snapshot.h"
#include "dravenil-core/units.h"

namespace dravenil::core::edl {
struct Playlist;
}

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::companions {

// `playlist`: the programme the export renders (the history projected over the
// session); `rate`: the session rate. Under the core lock.
core::ExportSnapshot capture(const Open& open, const core::edl::Playlist& playlist, core::SampleRate rate);

}  // namespace dravenil::session::companions
