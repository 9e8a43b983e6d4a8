#include "dravenil-core/cursor.h"

namespace dravenil::core {

void to_json(json::Value& out, const BatchSummary& batch) {
  json::ObjectWriter w(out);
  w.field("id", batch.id);
  w.field("kind", batch.kind);
  w.field("cuts", batch.cuts);
  w.field("edits", batch.edits);
}

void to_json(json::Value& out, const Cursor& cursor) {
  json::ObjectWriter w(out);
  w.field("undoable", cursor.undoable);
  w.field("redoable", cursor.redoable);
  w.field("undo_batch", cursor.undo_batch);
  w.field("redo_batch", cursor.redo_batch);
}

}  // namespace dravenil::core
