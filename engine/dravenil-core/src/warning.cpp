#include "dravenil-core/warning.h"

namespace dravenil::core {

void to_json(json::Value& out, const Warning& warning) {
    json::ObjectWriter w(out);
    w.field("code", warning.code);
    w.field("track", warning.track);
    w.field("text", warning.text);
}

}  // namespace dravenil::core
