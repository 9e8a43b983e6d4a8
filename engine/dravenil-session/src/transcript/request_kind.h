#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/enum_names.h"

namespace dravenil::session::transcript {

// The command kinds whose request ids are checked against earlier uses. The name
// is what the `kind` column of `requests` holds.
enum class RequestKind : std::uint8_t {
  cut_tokens,
  clean_up,
  restore,
  correct,
  insert,
  delete_insert,
  assign_speaker,
  begin,
  settings,
  participant,
  dismiss_orphan,
  speaker_begin,
  speaker_publish,
  alignment_begin,
  alignment_store,
  workspace,
  chapter_add,
  chapter_rename,
  chapter_move,
  chapter_remove,
  dismiss_sound,
};

// For the commands whose whole result is their edits: the edit kind of every row
// they record. Nothing for the commands that store their result.
std::optional<core::EditKind> history_edit_kind(RequestKind kind);

}  // namespace dravenil::session::transcript

template <>
struct dravenil::core::EnumNames<dravenil::session::transcript::RequestKind> {
  static constexpr std::array<std::string_view, 21> names{
      "cut_tokens",      "clean_up",        "restore",         "correct",     "insert",         "delete_insert",
      "assign_speaker",  "begin",           "settings",        "participant", "dismiss_orphan", "speaker_begin",
      "speaker_publish", "alignment_begin", "alignment_store", "workspace",   "chapter_add",    "chapter_rename",
      "chapter_move",    "chapter_remove",  "dismiss_sound"};
};
