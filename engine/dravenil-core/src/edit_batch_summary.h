#pragma once

// How a batch of edit rows is summarised for the undo and redo buttons.

#include "dravenil-core/cursor.h"
#include "dravenil-core/edit_payload.h"
#include "dravenil-core/ids.h"

#include <span>

namespace dravenil::core {

struct EditRow;

// The batch kind one edit kind counts as: the speaker kinds (rebind, retire,
// reassign_track) as assign_speaker, the four chapter kinds as chapter.
BatchKind batch_kind_of(EditKind kind);

// Counts the rows and those with a cut id (both held at the largest 32-bit
// value). A batch with a retire row is merge_speaker when any of its rows
// moves speech to a participant (a retire into one, a rebind or
// reassign_track to one, an assign_speaker with one), delete_speaker
// otherwise; any other batch has its first row's batch kind when all rows
// agree, mixed when they differ or when there are no rows.
BatchSummary summarise_batch(const RequestId& id, std::span<const EditRow> rows);

}  // namespace dravenil::core
