#include "dravenil-core/stored_enums.h"

namespace dravenil::core {
// The payloads of Refused, Failed and Committed are one value written as it
// is (a failure record, a list of pairs, a name), not an object of fields.

void to_json(json::Value& out, const SkipCode::TokenAlreadyCut& payload) {
  json::ObjectWriter(out).field("cut_id", payload.cut_id);
}

json::Result<SkipCode::TokenAlreadyCut> from_json(const json::Node& node,
                                                  std::type_identity<SkipCode::TokenAlreadyCut>) {
  json::ObjectReader r(node, "struct variant SkipCode::token_already_cut");
  auto cut = r.get<CutId>("cut_id");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return SkipCode::TokenAlreadyCut{*cut};
}

void to_json(json::Value& out, const TranscriptionFailure& failure) {
  json::ObjectWriter(out).field("code", failure.code).field("os_code", failure.os_code);
}

json::Result<TranscriptionFailure> from_json(const json::Node& node, std::type_identity<TranscriptionFailure>) {
  json::ObjectReader r(node, "struct TranscriptionFailure");
  auto code = r.get<TranscriptionFailureCode>("code");
  auto os_code = r.get<std::optional<std::int64_t>>("os_code");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return TranscriptionFailure{*code, *os_code};
}

void to_json(json::Value& out, const GroupState::Refused& payload) { json::write(out, payload.failure); }
json::Result<GroupState::Refused> from_json(const json::Node& node, std::type_identity<GroupState::Refused>) {
  return json::read_wrapped<GroupState::Refused, TranscriptionFailure>(node);
}

void to_json(json::Value& out, const GroupState::Failed& payload) { json::write(out, payload.failure); }
json::Result<GroupState::Failed> from_json(const json::Node& node, std::type_identity<GroupState::Failed>) {
  return json::read_wrapped<GroupState::Failed, TranscriptionFailure>(node);
}

void to_json(json::Value& out, const GroupState::Committed& payload) { json::write(out, payload.transcripts); }
json::Result<GroupState::Committed> from_json(const json::Node& node, std::type_identity<GroupState::Committed>) {
  using Pairs = std::vector<std::pair<TrackId, TranscriptId>>;
  return json::read_wrapped<GroupState::Committed, Pairs>(node);
}

void to_json(json::Value& out, const AlignmentOutcome::Failed& payload) { json::write(out, payload.failure); }
json::Result<AlignmentOutcome::Failed> from_json(const json::Node& node, std::type_identity<AlignmentOutcome::Failed>) {
  return json::read_wrapped<AlignmentOutcome::Failed, AlignmentFailure>(node);
}

}  // namespace dravenil::core
