#include "db/cut_sources.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "db/columns.h"
#include "db/errors.h"
#include "db/rows.h"
#include "db/statement.h"
#include "db/utf8.h"
#include "dravenil-core/json.h"
#include "dravenil-core/try.h"
#include "stored_json.h"

namespace dravenil::session::db::cut_sources {

namespace {

using core::transcript::membership::CutSource;
using Range = std::pair<core::Frames, core::Frames>;

std::vector<Range> pairs_of(const std::vector<core::FrameSpan>& spans) {
  std::vector<Range> pairs;
  pairs.reserve(spans.size());
  for (const auto& span : spans) pairs.emplace_back(span.from, span.to);
  return pairs;
}

core::EngineError unreadable(const SqlError& error) {
  return corrupt(fmt::format("cut_sources does not read back: {}", error.message));
}

// A column read as text and decoded as `T`; `decode` turns the text into the value.
template <class T, class Decode>
core::Result<T> json_column(const Statement& row, int column, std::string_view name, const std::string& cut,
                            Decode decode) {
  auto text = row.text(column);
  if (!text || !is_utf8(*text)) {
    return std::unexpected(corrupt(fmt::format("cut_sources.{} of {} is not text", name, cut)));
  }
  core::json::Result<T> value = decode(*text);
  if (!value) {
    return std::unexpected(corrupt(does_not_decode(fmt::format("cut_sources.{}", name), cut, value.error())));
  }
  return std::move(*value);
}

template <class T>
core::Result<T> json_column(const Statement& row, int column, std::string_view name, const std::string& cut) {
  return json_column<T>(row, column, name, cut, [](std::string_view text) { return core::json::from_text<T>(text); });
}

core::Result<CutSource> read_row(const Statement& row) {
  auto cut_text = row.read_text(0);
  if (!cut_text) return std::unexpected(unreadable(cut_text.error()));
  const auto cut = DRAVENIL_TRY(columns::uuid(*cut_text, "cut_sources.cut_id"));
  auto run_text = row.read_text(1);
  if (!run_text) return std::unexpected(unreadable(run_text.error()));
  const auto run = DRAVENIL_TRY(columns::uuid(*run_text, "cut_sources.run_id"));

  const std::string cut_id = cut.to_string();
  const auto kind = DRAVENIL_TRY(json_column<core::CutSourceKind>(row, 2, "kind", cut_id, [](std::string_view text) {
    return core::json::from_bare_text<core::CutSourceKind>(text);
  }));
  auto refs = DRAVENIL_TRY(json_column<std::vector<core::ViewRef>>(row, 3, "refs", cut_id));
  const auto ranges = DRAVENIL_TRY(json_column<std::vector<Range>>(row, 4, "ranges", cut_id));
  auto texts = DRAVENIL_TRY(json_column<std::vector<std::string>>(row, 5, "texts", cut_id));

  CutSource source;
  source.refs = std::move(refs);
  source.ranges.reserve(ranges.size());
  for (const auto& [from, to] : ranges) source.ranges.push_back(core::FrameSpan{from, to});
  source.texts = std::move(texts);
  source.cut_id = core::CutId(cut);
  source.run_id = core::CutId(run);
  source.kind = kind;
  return source;
}

}  // namespace

EncodedCutSource encode(const CutSource& source) {
  return EncodedCutSource{core::json::to_bare_text(source.kind), core::json::to_text(source.refs),
                          core::json::to_text(pairs_of(source.ranges)), core::json::to_text(source.texts)};
}

std::expected<void, SqlError> insert_cut_source(Connection& conn, const CutSource& source) {
  const EncodedCutSource encoded = encode(source);
  auto insert = DRAVENIL_TRY(Statement::prepare(
      conn, "INSERT INTO cut_sources (cut_id, run_id, kind, refs, ranges, texts) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  insert.bind(1, source.cut_id.to_string())
      .bind(2, source.run_id.to_string())
      .bind(3, encoded.kind)
      .bind(4, encoded.refs)
      .bind(5, encoded.ranges)
      .bind(6, encoded.texts);
  return insert.run();
}

std::expected<void, SqlError> update_cut_source(Connection& conn, const CutSource& source) {
  const EncodedCutSource encoded = encode(source);
  auto update = DRAVENIL_TRY(
      Statement::prepare(conn, "UPDATE cut_sources SET refs = ?1, ranges = ?2, texts = ?3 WHERE cut_id = ?4"));
  update.bind(1, encoded.refs).bind(2, encoded.ranges).bind(3, encoded.texts).bind(4, source.cut_id.to_string());
  return update.run();
}

core::Result<std::vector<CutSource>> load_cut_sources(Connection& conn) {
  auto query =
      Statement::prepare(conn, "SELECT cut_id, run_id, kind, refs, ranges, texts FROM cut_sources ORDER BY rowid");
  if (!query) return std::unexpected(unreadable(query.error()));
  return read_rows(*query, read_row, unreadable);
}

}  // namespace dravenil::session::db::cut_sources
