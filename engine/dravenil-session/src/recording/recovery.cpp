#include "recording/recovery.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "recording/source.h"

namespace dravenil::session::recording::recovery {

namespace {

// One unfinished take as recovery reads it.
struct Take {
  std::string state;
  core::RecordingId id;
  std::uint64_t checkpoint = 0;
  std::uint32_t rate = 0;
};

core::Result<std::vector<Take>> unfinished(db::Connection& conn) {
  auto query = db::Statement::prepare(
      conn,
      "SELECT id,state,session_rate,checkpoint_frames FROM recordings WHERE state NOT IN ('sealed','attached') "
      "ORDER BY rowid");
  if (!query) return std::unexpected(db::corrupt(query.error().message));
  std::vector<Take> takes;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(db::corrupt(row.error().message));
    if (!*row) return takes;
    auto id = query->read_text(0);
    if (!id) return std::unexpected(db::corrupt(id.error().message));
    auto state = query->read_text(1);
    if (!state) return std::unexpected(db::corrupt(state.error().message));
    auto rate = query->read_int64(2);
    if (!rate) return std::unexpected(db::corrupt(rate.error().message));
    auto checkpoint = query->read_int64(3);
    if (!checkpoint) return std::unexpected(db::corrupt(checkpoint.error().message));
    auto parsed = core::RecordingId::parse(*id);
    if (!parsed) return std::unexpected(db::corrupt("bad recording id"));
    if (*rate < 1 || *rate > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(db::corrupt("bad recording rate"));
    }
    if (*checkpoint < 0) return std::unexpected(db::corrupt("bad recording checkpoint"));
    takes.push_back(
        {std::move(*state), *parsed, static_cast<std::uint64_t>(*checkpoint), static_cast<std::uint32_t>(*rate)});
  }
}

struct Route {
  std::int64_t ordinal = 0;
  std::string source_path;
};

core::Result<std::vector<Route>> routes_of(db::Connection& conn, const core::RecordingId& id) {
  auto query = db::Statement::prepare(
      conn, "SELECT ordinal,source_path FROM recording_inputs WHERE recording_id=?1 ORDER BY ordinal");
  if (!query) return std::unexpected(db::corrupt(query.error().message));
  query->bind(1, id.to_string());
  std::vector<Route> routes;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(db::corrupt(row.error().message));
    if (!*row) return routes;
    auto ordinal = query->read_int64(0);
    if (!ordinal) return std::unexpected(db::corrupt(ordinal.error().message));
    auto path = query->read_text(1);
    if (!path) return std::unexpected(db::corrupt(path.error().message));
    routes.push_back({*ordinal, std::move(*path)});
  }
}

// The sealing of the common prefix, in one transaction: the inputs name their
// sealed copies, the take is sealed with `frames` usable frames, and every cue
// past them is unavailable.
core::Result<void> store_sealed(db::Database& db, const Take& take, const std::vector<source::Sealed>& sealed,
                                std::uint64_t frames) {
  auto tx = DRAVENIL_TRY(db.transaction());
  const auto failed = [&](const db::SqlError& error) { return std::unexpected(db::failure(db.path(), error)); };
  const auto id = take.id.to_string();
  const auto extent = static_cast<std::int64_t>(frames);

  auto inputs = db::Statement::prepare(
      tx.conn(),
      "UPDATE recording_inputs SET source_path=?3,sealed_hash=?4,written_frames=?5 WHERE recording_id=?1 AND "
      "ordinal=?2");
  if (!inputs) return failed(inputs.error());
  for (std::size_t ordinal = 0; ordinal < sealed.size(); ++ordinal) {
    inputs->reset();
    inputs->bind(1, id).bind(2, static_cast<std::int64_t>(ordinal)).bind(3, sealed[ordinal].relative);
    inputs->bind(4, sealed[ordinal].hash.to_string()).bind(5, extent);
    if (auto ran = inputs->run(); !ran) return failed(ran.error());
  }
  auto recording = db::Statement::prepare(
      tx.conn(),
      "UPDATE recordings SET state='sealed',written_frames=?2,captured_frames=MAX(captured_frames,?2),"
      "usable_frames=?2,generation=generation+1,failure_code='recovered' WHERE id=?1");
  if (!recording) return failed(recording.error());
  recording->bind(1, id).bind(2, extent);
  if (auto ran = recording->run(); !ran) return failed(ran.error());
  auto cues = db::Statement::prepare(
      tx.conn(),
      "UPDATE recording_cues SET disposition=CASE WHEN frame<=?2 THEN 'normal' ELSE 'unavailable' END "
      "WHERE recording_id=?1");
  if (!cues) return failed(cues.error());
  cues->bind(1, id).bind(2, extent);
  if (auto ran = cues->run(); !ran) return failed(ran.error());
  if (auto committed = tx.commit(); !committed) return failed(committed.error());
  return {};
}

core::Result<void> recover_one(const std::filesystem::path& package, db::Database& db, const Take& take) {
  auto routes = DRAVENIL_TRY(routes_of(db.conn(), take.id));
  if (routes.empty() || routes.size() > 8) return std::unexpected(db::corrupt("recording route set is invalid"));

  std::uint64_t common = std::numeric_limits<std::uint64_t>::max();
  for (std::uint32_t i = 0; i < routes.size(); ++i) {
    const auto& route = routes[i];
    if (route.ordinal != i || route.source_path != source::relative(take.id, i, false)) {
      return std::unexpected(db::corrupt("recording route membership is not the declared set"));
    }
    auto file = DRAVENIL_TRY(source::owned(package, take.id, i, false));
    auto found = DRAVENIL_TRY(source::inspect_source(file, take.rate));
    if (found.frames < take.checkpoint) {
      return std::unexpected(
          core::EngineError::MediaUnreadable{file.string(), "recording source truncated through committed checkpoint"});
    }
    common = std::min(common, found.frames);
  }
  if (common > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(db::corrupt("recording source exceeds durable frame range"));
  }

  if (common == 0) {
    auto retired = DRAVENIL_TRY(retire_empty_start(package, db, take.id));
    if (retired) return {};
    return std::unexpected(core::EngineError::MediaUnreadable{source::directory(package, take.id).string(),
                                                              take.state + " recording has no complete common frame"});
  }

  // Copies made before a failure stay; the next attempt verifies and reuses them.
  std::vector<source::Sealed> sealed;
  for (std::uint32_t i = 0; i < routes.size(); ++i) {
    auto copy = DRAVENIL_TRY(source::repair(package, take.id, i, take.rate, common));
    sealed.push_back(std::move(copy));
  }
  return store_sealed(db, take, sealed, common);
}

}  // namespace

core::Result<void> recover_open(const std::filesystem::path& package, db::Database& db) {
  auto takes = DRAVENIL_TRY(unfinished(db.conn()));
  for (const auto& take : takes) {
    if (take.state == "failed_start") {
      auto empty = DRAVENIL_TRY(verify_zero_set(package, db.conn(), take.id, take.rate));
      if (!empty) return std::unexpected(db::corrupt("failed-start source gained complete audio"));
      continue;
    }
    DRAVENIL_TRY(recover_one(package, db, take));
  }
  return {};
}

}  // namespace dravenil::session::recording::recovery
