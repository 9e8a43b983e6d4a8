#include "dravenil-core/speaker_attribution.h"

namespace dravenil::core {

void to_json(json::Value& out, const SpeakerAttribution& attribution) {
  json::ObjectWriter w(out);
  w.field("state", attribution.state);
  w.field("participant", attribution.participant);
  w.field("run_id", attribution.run_id);
  w.field("candidates", attribution.candidates);
  w.field("reason", attribution.reason);
}

}  // namespace dravenil::core
