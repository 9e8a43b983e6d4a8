#include "dravenil-core/stored_enums.h"

namespace dravenil::core {
namespace {

// A payload that is one value written as it is (a failure record, a list,
// a name) rather than as an object of fields.
template <class Payload, class Field>
json::Result<Payload> read_whole(const json::Node& node) {
    auto field = json::read<Field>(node);
    if (!field) return std::unexpected(std::move(field.error()));
    return Payload{std::move(*field)};
}

}  // namespace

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

json::Result<TranscriptionFailure> from_json(const json::Node& node,
                                             std::type_identity<TranscriptionFailure>) {
    json::ObjectReader r(node, "struct TranscriptionFailure");
    auto code = r.get<TranscriptionFailureCode>("code");
    auto os_code = r.get<std::optional<std::int64_t>>("os_code");
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return TranscriptionFailure{*code, *os_code};
}

void to_json(json::Value& out, const GroupState::Refused& payload) {
    json::write(out, payload.failure);
}
json::Result<GroupState::Refused> from_json(const json::Node& node,
                                            std::type_identity<GroupState::Refused>) {
    return read_whole<GroupState::Refused, TranscriptionFailure>(node);
}

void to_json(json::Value& out, const GroupState::Failed& payload) {
    json::write(out, payload.failure);
}
json::Result<GroupState::Failed> from_json(const json::Node& node,
                                           std::type_identity<GroupState::Failed>) {
    return read_whole<GroupState::Failed, TranscriptionFailure>(node);
}

void to_json(json::Value& out, const GroupState::Committed& payload) {
    json::write(out, payload.transcripts);
}
json::Result<GroupState::Committed> from_json(const json::Node& node,
                                              std::type_identity<GroupState::Committed>) {
    return read_whole<GroupState::Committed, std::vector<std::pair<TrackId, TranscriptId>>>(node);
}

void to_json(json::Value& out, const AlignmentOutcome::Failed& payload) {
    json::write(out, payload.failure);
}
json::Result<AlignmentOutcome::Failed> from_json(const json::Node& node,
                                                 std::type_identity<AlignmentOutcome::Failed>) {
    return read_whole<AlignmentOutcome::Failed, AlignmentFailure>(node);
}

}  // namespace dravenil::core
