#include "dravenil-core/group_intent.h"

namespace dravenil::core {

void to_json(json::Value& out, const GroupIntent& intent) {
  json::ObjectWriter w(out);
  w.field("kind", intent.choice.kind);
  w.field("engine", intent.choice.engine);
  w.field("locale", intent.choice.locale);
  w.field("model", intent.choice.model);
  w.field("keep_edits", intent.choice.keep_edits);
  w.field("members", intent.members);
  w.field("attempt", intent.attempt);
}

json::Result<GroupIntent> from_json(const json::Node& node, std::type_identity<GroupIntent>) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("struct GroupIntent"));
  json::ObjectReader r(node, "struct GroupIntent");
  auto kind = r.get<OperationKind>("kind");
  auto engine = r.get<Engine>("engine");
  auto locale = r.get<Locale>("locale");
  auto model = r.get<std::optional<ModelId>>("model");
  auto keep_edits = r.get<bool>("keep_edits");
  auto members = r.get<std::vector<std::pair<TrackId, std::optional<TranscriptId>>>>("members");
  auto attempt = r.get<std::optional<Uuid>>("attempt");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return GroupIntent{GroupChoice{*kind, *engine, std::move(*locale), *model, *keep_edits}, std::move(*members),
                     *attempt};
}

}  // namespace dravenil::core
