#pragma once

// Which participants and bindings a speaker publication takes out of use:
// the participant a track's import made up for it, the detected speakers of a
// track's previous run that nothing claims any more, and the bindings of the
// track's other runs. A participant or binding that an edit of the history
// names is never taken, so undoing or redoing that edit still finds it.

#include <optional>
#include <set>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/speaker_binding.h"

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::speakers::retire {

// The participant assigned to `track` when its import created it: named like
// the track, assigned to no other track, live, and named by no speaker edit.
std::optional<core::ParticipantId> import_created(const Open& open, const core::TrackId& track);

// The participants bound to slots of `previous` that are not in `keep`, carry
// a detected name, are assigned to no track, are live and are named by no
// speaker edit; each once, in binding order.
std::vector<core::ParticipantId> provisional_unbound(const Open& open, const core::SpeakerRunId& previous,
                                                     const std::set<core::ParticipantId>& keep);

// The binding rows of the track's stored runs other than `keep` that no
// rebind edit names, in binding order.
std::vector<core::transcript::speakers::RunSlot> prunable(const Open& open, const core::TrackId& track,
                                                          const core::SpeakerRunId& keep);

}  // namespace dravenil::session::speakers::retire
