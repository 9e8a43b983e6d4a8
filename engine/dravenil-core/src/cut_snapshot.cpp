#include "dravenil-core/cut_snapshot.h"

namespace dravenil::core {

void to_json(json::Value& out, const CutSourceSummary& source) {
  json::ObjectWriter w(out);
  w.field("kind", source.kind);
  w.field("tokens", source.tokens);
}

void to_json(json::Value& out, const CutSnapshot& cut) {
  json::ObjectWriter w(out);
  w.field("cut_id", cut.cut_id);
  w.field("edit_id", cut.edit_id);
  w.field("start", cut.start);
  w.field("end", cut.end);
  w.field("fade", cut.fade);
  w.field("origin", cut.origin);
  w.field("batch_id", cut.batch_id);
  w.field("source", cut.source);
}

}  // namespace dravenil::core
