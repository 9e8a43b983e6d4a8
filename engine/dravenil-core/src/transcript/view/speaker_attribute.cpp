#include "dravenil-core/speaker_attribute.h"

#include <algorithm>

namespace dravenil::core {

SpeakerAttribution attribute(const AttributionContext& context) {
    SpeakerAttribution out;
    const SpeakerOverride& manual = context.speaker_override;
    if (manual.assigned) {
        const bool retired =
            manual.participant && std::ranges::find(context.retired, *manual.participant) !=
                                      context.retired.end();
        if (manual.participant && !retired) {
            out.state = AttributionState::manual;
            out.participant = manual.participant;
        } else {
            out.state = AttributionState::manual_track;
            out.participant = context.track_participant;
        }
        return out;
    }
    if (context.track_participant) {
        out.state = AttributionState::track;
        out.participant = context.track_participant;
    }
    return out;
}

}  // namespace dravenil::core
