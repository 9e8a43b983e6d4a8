// How the project is exported, which companion files go with it, and the
// record of those last written. None of these commands carries a request id
// of the frame or records history: a setter writes only a change.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/errors.h"
#include "db/export_settings.h"
#include "dravenil-core/chapter_plan.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/export/export_snapshot.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "render/plans.h"
#include "session/core.h"

namespace dravenil::session {

namespace {

// One transaction around `write(connection)`, with the database failure rule.
template <class Write>
core::Result<void> write_session_row(db::Database& database, Write&& write) {
  auto tx = DRAVENIL_TRY(database.transaction());
  if (auto written = write(tx.conn()); !written) return std::unexpected(db::failure(database.path(), written.error()));
  if (auto committed = tx.commit(); !committed) {
    return std::unexpected(db::failure(database.path(), committed.error()));
  }
  return {};
}

// The studio's loudness badge follows the destination and the quality; the
// scope alone changes nothing that is shown.
bool heard_differently(const core::ExportSettings& a, const core::ExportSettings& b) {
  return a.destination != b.destination || a.quality != b.quality;
}

}  // namespace

core::Result<core::ExportSettings> Session::export_settings() {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  return locked->export_settings;
}

core::Result<void> Session::set_export_settings(const core::ExportSettings& settings) {
  DRAVENIL_TRY(settings.validate());
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  Open& open = locked.open();
  // Destination equality reads the custom target only of two custom ones.
  if (open.export_settings == settings) return {};
  DRAVENIL_TRY(write_session_row(
      open.db, [&](db::Connection& conn) { return db::export_settings::write_export_settings(conn, settings); }));
  const bool republish = heard_differently(open.export_settings, settings);
  open.export_settings = settings;
  if (republish) core_->reflect_with(open, true, false);
  return {};
}

core::Result<core::CompanionSettings> Session::companion_settings() {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  return locked->companion_settings;
}

core::Result<void> Session::set_companion_settings(const core::CompanionSettings& settings) {
  const core::CompanionSettings normalised = settings.normalised();
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  Open& open = locked.open();
  if (open.companion_settings == normalised) return {};
  DRAVENIL_TRY(write_session_row(
      open.db, [&](db::Connection& conn) { return db::export_settings::write_companion_settings(conn, normalised); }));
  // The snapshot does not show them: nothing to republish.
  open.companion_settings = normalised;
  return {};
}

core::Result<std::shared_ptr<const core::ExportSnapshot>> Session::companion_snapshot(const core::PlanId& plan,
                                                                                      const core::PlanBasis& basis) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  const render::HeldPlan* held = DRAVENIL_TRY(locked->plans.find(plan));
  std::shared_ptr<const core::ExportSnapshot> snapshot = render::snapshot_of(*held);
  if (snapshot->basis != basis) return std::unexpected(core::EngineError::PlanBasisMismatch{});
  return snapshot;
}

core::Result<core::ChapterPlan> Session::companion_chapters(const core::PlanId& plan, const core::PlanBasis& basis) {
  const auto snapshot = DRAVENIL_TRY(companion_snapshot(plan, basis));
  return core::chapter_plan(snapshot->chapters, snapshot->timeline->output_length(), snapshot->rate);
}

core::Result<void> Session::record_companions(const core::RequestId& request_id, std::uint64_t written_at,
                                              const std::vector<std::string>& files, const core::PlanId& plan,
                                              const core::PlanBasis& basis) {
  const auto snapshot = DRAVENIL_TRY(companion_snapshot(plan, basis));
  // Another command may run between the check and here; the record carries the
  // plan's basis and sources, not the live state's, so that does not matter.
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  Open& open = locked.open();
  core::CompanionRecords records =
      open.companions.with_export(request_id, written_at, files, snapshot->basis, snapshot->sources);
  if (records == open.companions) return {};
  DRAVENIL_TRY(write_session_row(
      open.db, [&](db::Connection& conn) { return db::export_settings::write_last_companions(conn, records); }));
  open.companions = std::move(records);
  core_->reflect_with(open, true, false);
  return {};
}

}  // namespace dravenil::session
