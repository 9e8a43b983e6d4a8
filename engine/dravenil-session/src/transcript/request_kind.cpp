#include "transcript/request_kind.h"

namespace dravenil::session::transcript {

std::optional<core::EditKind> history_edit_kind(RequestKind kind) {
  using core::EditKind;
  switch (kind) {
    case RequestKind::correct:
      return EditKind::correct;
    case RequestKind::insert:
      return EditKind::insert;
    case RequestKind::delete_insert:
      return EditKind::delete_insert;
    case RequestKind::assign_speaker:
      return EditKind::assign_speaker;
    case RequestKind::chapter_add:
      return EditKind::chapter_add;
    case RequestKind::chapter_rename:
      return EditKind::chapter_rename;
    case RequestKind::chapter_move:
      return EditKind::chapter_move;
    case RequestKind::chapter_remove:
      return EditKind::chapter_remove;
    case RequestKind::dismiss_sound:
      return EditKind::dismiss_sound;
    default:
      return std::nullopt;
  }
}

}  // namespace dravenil::session::transcript
