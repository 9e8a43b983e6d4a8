#include "speakers/publish.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "db/participants.h"
#include "db/requests.h"
#include "db/speaker_writes.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/try.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/request_kind.h"
#include "transcript/shared.h"

namespace dravenil::session::speakers::publish {

namespace {

using core::transcript::speakers::BindingRow;
using core::transcript::speakers::ParticipantRow;
using Written = std::expected<void, db::SqlError>;

Written write_rows(db::Transaction& tx, const plan::Plan& plan, const core::RequestId& request) {
  db::Connection& conn = tx.conn();
  for (const ParticipantRow& row : plan.rows) DRAVENIL_TRY(db::participants::upsert_participant(conn, row));
  if (plan.new_run) DRAVENIL_TRY(db::speaker_writes::insert_run(conn, plan.new_run->run, plan.new_run->activity));
  DRAVENIL_TRY(db::speaker_writes::insert_bindings(conn, plan.run_id, plan.new_bindings));
  if (plan.replaced) DRAVENIL_TRY(db::participants::set_track_participant(conn, plan.track, std::nullopt));
  DRAVENIL_TRY(db::speaker_writes::set_current_run(conn, plan.track, plan.run_id));
  DRAVENIL_TRY(db::speaker_writes::delete_bindings(conn, plan.prunable));
  return db::requests::insert_request(tx, request, core::to_name(transcript::RequestKind::speaker_publish),
                                      plan.result);
}

void adopt(Open& open, plan::Plan& plan) {
  for (ParticipantRow& row : plan.rows) {
    const auto found = std::ranges::find(open.participants, row.id, &ParticipantRow::id);
    if (found == open.participants.end()) {
      open.participants.push_back(std::move(row));
    } else {
      *found = std::move(row);
    }
  }
  if (plan.replaced) {
    if (Track* track = open.tracks.find(plan.track)) track->row.participant.reset();
  }
  auto& store = open.speakers;
  if (plan.new_run) {
    const core::SpeakerRunId id = plan.new_run->run.id;
    store.runs.insert_or_assign(id, std::move(*plan.new_run));
  }
  std::erase_if(store.bindings, [&](const BindingRow& row) {
    return std::ranges::find(plan.prunable, std::pair{row.run_id, row.slot}) != plan.prunable.end();
  });
  for (const auto& [slot, participant] : plan.new_bindings) {
    store.bindings.push_back(BindingRow{plan.run_id, slot, participant});
  }
  store.current.insert_or_assign(plan.track, plan.run_id);
}

}  // namespace

core::Result<plan::Pending> pending(transcript::shared::Shared& shared, const core::JobId& job) {
  auto table = shared.detection();
  const auto* live = DRAVENIL_TRY(table->live(job));
  if (!live->reuse && live->masks.size() != live->key.covered_cells()) {
    return std::unexpected(core::EngineError::IncompleteActivity{});
  }
  plan::Pending taken{live->key, live->masks, live->state, live->track, live->reuse};
  table->set_state(job, core::SpeakerJobState{core::SpeakerJobState::Publishing{}});
  return taken;
}

core::Result<plan::PublishResult> write(Open& open, transcript::shared::Shared& shared, const core::JobId& job,
                                        const core::RequestId& request, plan::Plan plan) {
  // Held from the final liveness test through the COMMIT, so a cancel lands
  // either before it (and rolls the publication back) or after it.
  std::optional<transcript::shared::Locked<transcript::speakers::DetectionJobs>> table;
  const auto committed = transcript::commit::commit(
      open, std::nullopt, std::nullopt, [&](db::Transaction& tx) { return write_rows(tx, plan, request); },
      [&] {
        table.emplace(shared.detection());
        return (*table)->live(job).has_value();
      });
  if (!committed) {
    if (!table) table.emplace(shared.detection());
    if (auto live = (*table)->live(job); !live) return std::unexpected(std::move(live.error()));
    return std::unexpected(committed.error());
  }
  (*table)->end_committed(job, core::SpeakerJobOutcome{core::SpeakerJobOutcome::Published{}});
  table.reset();
  plan::PublishResult result = plan.result;
  adopt(open, plan);
  return result;
}

}  // namespace dravenil::session::speakers::publish
