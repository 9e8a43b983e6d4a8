#include "db/edits.h"

#include <fmt/format.h>

#include "db/columns.h"
#include "db/errors.h"
#include "db/rows.h"
#include "db/statement.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::edits {

namespace {

core::Result<core::EditRow> read_row(const Statement& query) {
  auto seq = query.read_int64(0);
  auto request_id = query.read_text(1);
  auto batch_id = query.read_text(2);
  auto cut_id = query.read_optional_text(3);
  auto kind = query.read_text(4);
  auto payload = query.read_text(5);
  auto superseded = query.read_optional_int64(6);
  for (const auto* failed :
       {seq ? nullptr : &seq.error(), request_id ? nullptr : &request_id.error(),
        batch_id ? nullptr : &batch_id.error(), cut_id ? nullptr : &cut_id.error(), kind ? nullptr : &kind.error(),
        payload ? nullptr : &payload.error(), superseded ? nullptr : &superseded.error()}) {
    if (failed) return std::unexpected(corrupt(failed->message));
  }

  if (*seq < 0) return std::unexpected(corrupt("edits.seq is negative"));
  const core::EditId id{static_cast<std::uint64_t>(*seq)};
  auto decoded = DRAVENIL_TRY(core::decode_edit_payload(id, *kind, *payload));

  std::optional<core::CutId> cut;
  if (*cut_id) cut = core::CutId(DRAVENIL_TRY(columns::uuid(**cut_id, "edits.cut_id")));
  std::optional<core::EditId> superseded_by;
  if (*superseded) {
    if (**superseded < 0) return std::unexpected(corrupt("edits.superseded_by_seq is negative"));
    superseded_by = core::EditId{static_cast<std::uint64_t>(**superseded)};
  }
  const auto request = DRAVENIL_TRY(columns::uuid(*request_id, "edits.request_id"));
  const auto batch = DRAVENIL_TRY(columns::uuid(*batch_id, "edits.batch_id"));

  return core::EditRow{id, core::RequestId(request), core::RequestId(batch), cut, std::move(decoded), superseded_by};
}

}  // namespace

core::Result<std::vector<core::EditRow>> load_edits(Connection& conn) {
  auto query = Statement::prepare(
      conn, "SELECT seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq FROM edits ORDER BY seq");
  if (!query) return std::unexpected(corrupt(query.error().message));
  return read_rows(*query, read_row, [](const SqlError& failed) { return corrupt(failed.message); });
}

}  // namespace dravenil::session::db::edits
