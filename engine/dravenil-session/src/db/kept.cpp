#include "db/kept.h"

#include <tuple>
#include <utility>

#include "db/columns.h"
#include "db/errors.h"
#include "db/rows.h"
#include "db/statement.h"
#include "dravenil-core/json.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::kept {

namespace {

using core::transcript::membership::KeptSource;
// [reference, start, end], as stored.
using Triple = std::tuple<core::ViewRef, core::Frames, core::Frames>;

core::EngineError unreadable() { return corrupt("cut_sources.kept could not be read"); }

core::Result<KeptSource> read_row(const Statement& row) {
  auto run_text = row.read_text(0);
  auto kept_text = row.read_text(1);
  if (!run_text || !kept_text) return std::unexpected(unreadable());

  // The details carry no position: a kept text is rewritten whole by the next
  // batch of its run, so only the fact of the fault matters.
  auto triples = core::json::from_text<std::vector<Triple>>(*kept_text);
  if (!triples) return std::unexpected(corrupt("cut_sources.kept is invalid"));
  KeptSource source;
  source.tokens.reserve(triples->size());
  for (auto& [ref, start, end] : *triples) {
    if (!(start < end)) return std::unexpected(corrupt("cut_sources.kept range is invalid"));
    source.tokens.push_back(core::transcript::RecordedToken{std::move(ref), start, end});
  }
  source.run = core::CutId(DRAVENIL_TRY(columns::uuid(*run_text, "cut_sources.run_id")));
  return source;
}

}  // namespace

std::expected<void, SqlError> write_kept(Connection& conn, const KeptSource& source) {
  std::vector<Triple> triples;
  triples.reserve(source.tokens.size());
  for (const auto& token : source.tokens) triples.emplace_back(token.ref, token.start, token.end);
  auto update = DRAVENIL_TRY(Statement::prepare(conn, "UPDATE cut_sources SET kept=?1 WHERE run_id=?2"));
  update.bind(1, core::json::to_text(triples)).bind(2, source.run.to_string());
  return update.run();
}

core::Result<std::vector<KeptSource>> load_kept(Connection& conn) {
  // One row per run: every row of a run holds the same text.
  auto query = Statement::prepare(
      conn, "SELECT run_id,kept FROM cut_sources WHERE kept IS NOT NULL GROUP BY run_id ORDER BY rowid");
  if (!query) return std::unexpected(unreadable());
  return read_rows(*query, read_row, [](const SqlError&) { return unreadable(); });
}

}  // namespace dravenil::session::db::kept
