#include "participants/rules.h"

#include <algorithm>

#include "dravenil-core/text.h"

namespace dravenil::session::participants {

core::Result<std::string> checked_name(std::string_view text) {
  const std::string_view trimmed = core::text::trim_white_space(text);
  if (trimmed.empty()) return std::unexpected(core::EngineError::InvalidRange{});
  return std::string(trimmed);
}

core::Result<core::transcript::speakers::ParticipantRow> live(
    std::span<const core::transcript::speakers::ParticipantRow> participants, const core::ParticipantId& id) {
  const auto found = std::find_if(participants.begin(), participants.end(),
                                  [&](const core::transcript::speakers::ParticipantRow& row) { return row.id == id; });
  if (found == participants.end()) return std::unexpected(core::EngineError::UnknownParticipant{});
  if (found->retired) return std::unexpected(core::EngineError::ParticipantRetired{});
  return *found;
}

speakers::state::StateWrites only(core::transcript::speakers::ParticipantRow row) {
  speakers::state::StateWrites writes;
  writes.rows.push_back(std::move(row));
  return writes;
}

void to_json(core::json::Value& out, const Done& done) {
  core::json::ObjectWriter w(out);
  w.field("op", done.op);
  w.field("participant", done.participant);
}

core::json::Result<Done> from_json(const core::json::Node& node, std::type_identity<Done>) {
  core::json::ObjectReader r(node, "Done");
  auto op = r.get<Op>("op");
  auto participant = r.get<std::optional<core::ParticipantId>>("participant");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return Done{*op, std::move(*participant)};
}

}  // namespace dravenil::session::participants
