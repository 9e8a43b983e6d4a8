#pragma once

// The stored results of commands by request id (the `requests` table), and what
// a request id has already been used for.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

namespace dravenil::session::db {

class Connection;
class Transaction;

namespace requests {

// One row of `requests` as read.
struct RequestRow {
  std::string kind;    // the name of the command kind that stored it
  std::string result;  // the command's result as compact JSON

  // Reads the stored result as the command's record.
  template <class Record>
  core::Result<Record> decode(const core::RequestId& id) const {
    auto record = core::json::from_text<Record>(result);
    if (!record) return std::unexpected(decode_failure(id, record.error()));
    return std::move(*record);
  }

  // "requests.result of {id} does not decode ({category} at line {l} column {c})".
  static core::EngineError decode_failure(const core::RequestId& id, const core::json::Error& error);

  friend bool operator==(const RequestRow&, const RequestRow&) = default;
};

// What a request id was used for, looked up in this order.
struct Stored {
  RequestRow row;
  friend bool operator==(const Stored&, const Stored&) = default;
};
struct UsedByEdit {
  friend bool operator==(const UsedByEdit&, const UsedByEdit&) = default;
};
struct UsedByImport {
  friend bool operator==(const UsedByImport&, const UsedByImport&) = default;
};
struct NotUsed {
  friend bool operator==(const NotUsed&, const NotUsed&) = default;
};
using RequestUse = std::variant<Stored, UsedByEdit, UsedByImport, NotUsed>;

core::Result<std::optional<RequestRow>> find_request(Connection& conn, const core::RequestId& id);

core::Result<RequestUse> request_use(Connection& conn, const core::RequestId& id);

// Whether an edit batch of the history was recorded under the id. Edit rows
// carry ids derived from their batch's, so only the batch column knows the
// command's own id. Scans the edits: for a project without its history in
// memory (an open project asks its history).
core::Result<bool> held_by_batch(Connection& conn, const core::RequestId& id);

// Stores a result that is already compact JSON. Runs inside the command's own
// transaction, after its other rows: the result and the change are kept together
// or not at all. An id already present fails on the primary key.
std::expected<void, SqlError> insert_request_json(Transaction& tx, const core::RequestId& id, std::string_view kind,
                                                  std::string_view json);

template <class Record>
std::expected<void, SqlError> insert_request(Transaction& tx, const core::RequestId& id, std::string_view kind,
                                             const Record& record) {
  return insert_request_json(tx, id, kind, core::json::to_text(record));
}

}  // namespace requests
}  // namespace dravenil::session::db
