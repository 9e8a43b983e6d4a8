#pragma once

// One stored edit of a project's history: a row of the `edits` table.

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace dravenil::core {

struct EditRow {
  // The edit's id and its position in the history, strictly increasing.
  EditId seq;
  // This row's own id: derived from the batch id and the row's position in
  // its batch (edit_row_request_id), so it is unique in the history.
  RequestId request_id;
  // The command that wrote the row's batch.
  RequestId batch_id;
  // Present exactly for the cut kinds.
  std::optional<CutId> cut_id;
  EditPayload payload;
  // The first row of the batch that discarded this one; none while live.
  std::optional<EditId> superseded_by_seq;

  EditKind kind() const { return payload.kind(); }
  bool live() const { return !superseded_by_seq.has_value(); }

  friend bool operator==(const EditRow&, const EditRow&) = default;
};

// Reads the stored `payload` of the row `seq` whose `kind` column holds
// `kind`. A document that does not read, and a kind column that disagrees
// with the document, make the session database corrupt.
Result<EditPayload> decode_edit_payload(EditId seq, std::string_view kind, std::string_view payload);

}  // namespace dravenil::core
