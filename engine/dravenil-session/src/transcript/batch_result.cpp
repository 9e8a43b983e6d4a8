#include "dravenil-session/transcript/batch_result.h"

#include <unordered_map>
#include <utility>

#include "dravenil-core/saturating.h"

namespace dravenil::session::transcript::batch_result {

namespace json = core::json;

void describe_runs(std::span<RunOutcome> runs, std::span<const core::transcript::membership::CutSource> sources,
                   std::span<const core::EditRow> rows) {
  std::unordered_map<core::EditId, const core::EditRow*> by_seq;
  for (const auto& row : rows) by_seq.emplace(row.seq, &row);
  for (auto& run : runs) {
    run.texts.clear();
    for (const auto& source : sources) {
      if (source.cut_id == run.run_id) {
        run.texts = source.texts;
        break;
      }
    }
    std::uint64_t saved = 0;
    for (const auto& placed : run.cuts) {
      auto found = by_seq.find(placed.edit_id);
      if (found == by_seq.end()) continue;
      if (const auto* cut = found->second->payload.get_if<core::CutPayload>()) {
        saved = core::sat_add(saved, core::sat_sub(cut->cut.end.value, cut->cut.start.value));
      }
    }
    run.saved = core::Frames{saved};
  }
}

void to_json(json::Value& out, const PlacedCutOutcome& value) {
  json::ObjectWriter(out).field("edit_id", value.edit_id).field("cut", value.cut);
}

json::Result<PlacedCutOutcome> from_json(const json::Node& node, std::type_identity<PlacedCutOutcome>) {
  json::ObjectReader r(node, "struct PlacedCutOutcome");
  auto edit_id = r.get<core::EditId>("edit_id");
  auto cut = r.get<core::CutId>("cut");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return PlacedCutOutcome{*edit_id, *cut};
}

void to_json(json::Value& out, const RunOutcome& value) {
  json::ObjectWriter(out).field("run_id", value.run_id).field("cuts", value.cuts).field("refs", value.refs);
}

json::Result<RunOutcome> from_json(const json::Node& node, std::type_identity<RunOutcome>) {
  json::ObjectReader r(node, "struct RunOutcome");
  auto run_id = r.get<core::CutId>("run_id");
  auto cuts = r.get<std::vector<PlacedCutOutcome>>("cuts");
  auto refs = r.get<std::vector<core::ViewRef>>("refs");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return RunOutcome{*run_id, std::move(*cuts), std::move(*refs), {}, core::Frames{0}};
}

void to_json(json::Value& out, const SkippedRefs& value) {
  json::ObjectWriter(out).field("refs", value.refs).field("reason", value.reason);
}

json::Result<SkippedRefs> from_json(const json::Node& node, std::type_identity<SkippedRefs>) {
  json::ObjectReader r(node, "struct SkippedRefs");
  auto refs = r.get<std::vector<core::ViewRef>>("refs");
  auto reason = r.get<core::SkipCode>("reason");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return SkippedRefs{std::move(*refs), std::move(*reason)};
}

void to_json(json::Value& out, const BatchResult& value) {
  json::ObjectWriter(out)
      .field("batch", value.batch)
      .field("runs", value.runs)
      .field("skipped", value.skipped)
      .field("epoch_retries", value.epoch_retries);
}

json::Result<BatchResult> from_json(const json::Node& node, std::type_identity<BatchResult>) {
  json::ObjectReader r(node, "struct BatchResult");
  auto batch = r.get<std::optional<core::RequestId>>("batch");
  auto runs = r.get<std::vector<RunOutcome>>("runs");
  auto skipped = r.get<std::vector<SkippedRefs>>("skipped");
  auto retries = r.get<std::uint8_t>("epoch_retries");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return BatchResult{std::move(*batch), std::move(*runs), std::move(*skipped), *retries};
}

}  // namespace dravenil::session::transcript::batch_result
