#include "dravenil-core/active_cut.h"

#include "dravenil-core/edit_row.h"

namespace dravenil::core::replay {

bool apply(ActiveCuts& active, const EditRow& row) {
  const EditKind kind = row.kind();
  if (!row.cut_id) return !is_cut_kind(kind);
  const CutId& id = *row.cut_id;
  switch (kind) {
    case EditKind::cut: {
      const auto& payload = std::get<CutPayload>(row.payload.value);
      const auto origin = payload.hint == CutHint::exact ? CutOrigin::exact : CutOrigin::placed;
      auto [it, inserted] = active.insert_or_assign(id, ActiveCut{payload.cut, row.seq, row.batch_id, origin});
      return inserted;
    }
    case EditKind::nudge: {
      auto it = active.find(id);
      if (it == active.end()) return false;
      it->second.cut = std::get<NudgePayload>(row.payload.value).cut;
      it->second.edit_id = row.seq;
      it->second.origin = CutOrigin::nudged;
      return true;
    }
    case EditKind::remove:
      return active.erase(id) == 1;
    default:
      return false;
  }
}

}  // namespace dravenil::core::replay
