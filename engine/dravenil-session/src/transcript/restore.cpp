#include "transcript/restore.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace dravenil::session::transcript::restore {

namespace json = core::json;

void to_json(json::Value& out, const Restored& value) {
  json::ObjectWriter(out).field("batch_id", value.batch_id).field("edit_ids", value.edit_ids);
}

json::Result<Restored> from_json(const json::Node& node, std::type_identity<Restored>) {
  json::ObjectReader r(node, "struct Restored");
  auto batch_id = r.get<core::RequestId>("batch_id");
  auto edit_ids = r.get<std::vector<core::EditId>>("edit_ids");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return Restored{*batch_id, std::move(*edit_ids)};
}

core::CutId run_of(std::span<const core::transcript::membership::CutSource> sources, const core::CutId& cut) {
  for (const auto& source : sources) {
    if (source.cut_id == cut) return source.run_id;
  }
  return cut;
}

core::Result<std::vector<core::NewEdit>> run_removes(const core::History& history,
                                                     std::span<const core::transcript::membership::CutSource> sources,
                                                     const core::CutId& cut) {
  const std::vector<core::CutSnapshot> active = history.cut_snapshots();
  const bool is_active =
      std::ranges::any_of(active, [&](const core::CutSnapshot& snapshot) { return snapshot.cut_id == cut; });
  if (!is_active) {
    const auto rows = history.rows();
    const bool known = std::ranges::any_of(rows, [&](const core::EditRow& row) { return row.cut_id == cut; });
    if (known) return std::unexpected(core::EngineError::CutNotActive{cut});
    return std::unexpected(core::EngineError::UnknownCut{});
  }

  // One look-up table, so a project with many cuts is walked once.
  std::unordered_map<core::CutId, core::CutId> runs;
  for (const auto& source : sources) runs.try_emplace(source.cut_id, source.run_id);
  auto run_of_cut = [&](const core::CutId& id) {
    auto found = runs.find(id);
    return found == runs.end() ? id : found->second;
  };
  const core::CutId run = run_of_cut(cut);
  std::vector<core::NewEdit> removes;
  for (const auto& snapshot : active) {
    if (run_of_cut(snapshot.cut_id) == run)
      removes.push_back(core::NewEdit{core::NewEdit::RemoveEdit{snapshot.cut_id}});
  }
  return removes;
}

}  // namespace dravenil::session::transcript::restore
