#pragma once

// The chapter commands: add, rename, move and remove a chapter mark. Chapters
// live only in the edit history: each command records one edit as a batch
// under its request id and writes no `requests` row, so chapters follow undo
// and redo, and a repeated id is answered from its batch. A chapter is known
// by the id of its chapter_add edit.

#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"

namespace dravenil::session::chapters {

struct ChapterAdded {
  core::EditId chapter_id;
  core::SessionSnapshot snapshot;
};

}  // namespace dravenil::session::chapters
