#include "speakers/plan.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>

#include "dravenil-core/transcript/speakers/publication.h"
#include "dravenil-core/transcript/speakers/speaker_activity.h"
#include "session/open.h"
#include "speakers/retire.h"

namespace dravenil::session::speakers::plan {

namespace json = core::json;
using core::transcript::speakers::Hundredths;
using core::transcript::speakers::ParticipantRow;
using core::transcript::speakers::RunRecord;
using core::transcript::speakers::SpeakerActivity;

void to_json(json::Value& out, const PublishResult& value) {
  json::ObjectWriter(out)
      .field("run_id", value.run_id)
      .field("bound", value.bound)
      .field("replaced_import_participant", value.replaced_import_participant);
}

json::Result<PublishResult> from_json(const json::Node& node, std::type_identity<PublishResult>) {
  json::ObjectReader r(node, "struct PublishResult");
  auto run_id = r.get<core::SpeakerRunId>("run_id");
  auto bound = r.get<std::vector<std::pair<core::SpeakerSlot, core::ParticipantId>>>("bound");
  auto replaced = r.get<bool>("replaced_import_participant");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return PublishResult{*run_id, std::move(*bound), *replaced};
}

std::int64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  if (ms < 0) return 0;
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(ms), std::numeric_limits<std::int64_t>::max()));
}

namespace {

// The run the publication makes current, with its activity.
core::Result<RunRecord> run_of(const Open& open, const Pending& pending, std::int64_t created_at) {
  if (pending.reuse) {
    const auto found = open.speakers.runs.find(*pending.reuse);
    if (found == open.speakers.runs.end()) {
      return std::unexpected(core::EngineError::SessionCorrupt{"a reused speaker run has no activity"});
    }
    return found->second;
  }
  if (pending.key.frames == 0 || pending.key.sample_rate == 0) {
    return std::unexpected(core::EngineError::IncompleteActivity{});
  }
  const Hundredths length = static_cast<Hundredths>(pending.key.frames) * 100;
  const std::span<const std::uint8_t> cells =
      std::span(pending.masks).first(std::min<std::size_t>(pending.masks.size(), pending.key.covered_cells()));
  auto activity = SpeakerActivity::from_cells(pending.key.sample_rate, length, cells);
  auto run =
      core::transcript::speakers::StoredRun::of_key(core::SpeakerRunId::make(), pending.track, pending.key, created_at);
  return RunRecord{std::move(run), std::move(activity)};
}

}  // namespace

core::Result<Plan> plan(const Open& open, const Pending& pending, std::int64_t created_at) {
  RunRecord record = DRAVENIL_TRY(run_of(open, pending, created_at));
  Plan plan;
  plan.track = pending.track;
  plan.run_id = record.run.id;

  const auto transcript = open.transcripts.transcripts.find(pending.track);
  const std::span<const core::Word> words = transcript == open.transcripts.transcripts.end()
                                                ? std::span<const core::Word>()
                                                : std::span<const core::Word>(transcript->second.words);
  const std::vector<core::SpeakerSlot> supported = core::transcript::speakers::supported_slots(record.activity, words);

  const auto current = open.speakers.current.find(pending.track);
  const bool has_current = current != open.speakers.current.end();
  std::optional<core::ParticipantId> replaced;
  if (!has_current) replaced = retire::import_created(open, pending.track);
  plan.replaced = replaced.has_value();

  // The run's own binding rows, in table order: a later row of a slot wins.
  std::map<core::SpeakerSlot, std::optional<core::ParticipantId>> existing;
  std::set<core::ParticipantId> still_bound;
  for (const auto& binding : open.speakers.bindings) {
    if (binding.run_id != plan.run_id) continue;
    existing.insert_or_assign(binding.slot, binding.participant_id);
    if (binding.participant_id) still_bound.insert(*binding.participant_id);
  }

  std::vector<core::ParticipantId> retiring;
  if (replaced) retiring.push_back(*replaced);
  if (has_current && current->second != plan.run_id) {
    for (const auto& id : retire::provisional_unbound(open, current->second, still_bound)) {
      if (std::ranges::find(retiring, id) == retiring.end()) retiring.push_back(id);
    }
  }

  std::vector<std::string> names;
  for (const ParticipantRow& row : open.participants) {
    if (!row.retired && std::ranges::find(retiring, row.id) == retiring.end()) names.push_back(row.name);
  }

  for (const core::SpeakerSlot slot : supported) {
    if (const auto bound = existing.find(slot); bound != existing.end()) {
      // A slot bound to nobody was unbound on purpose and stays so.
      if (bound->second) plan.result.bound.emplace_back(slot, *bound->second);
      continue;
    }
    ParticipantRow row{core::transcript::speakers::next_speaker_name(names),
                       "slot:" + std::to_string(names.size() % 8 + 1), core::ParticipantId::make(), false};
    names.push_back(row.name);
    plan.new_bindings.emplace_back(slot, row.id);
    plan.result.bound.emplace_back(slot, row.id);
    plan.rows.push_back(std::move(row));
  }
  for (const core::ParticipantId& id : retiring) {
    const auto found = std::ranges::find(open.participants, id, &ParticipantRow::id);
    if (found == open.participants.end()) continue;
    ParticipantRow row = *found;
    row.retired = true;
    plan.rows.push_back(std::move(row));
  }
  plan.prunable = retire::prunable(open, pending.track, plan.run_id);
  plan.result.run_id = plan.run_id;
  plan.result.replaced_import_participant = plan.replaced;
  if (!pending.reuse) plan.new_run = std::move(record);
  return plan;
}

}  // namespace dravenil::session::speakers::plan
