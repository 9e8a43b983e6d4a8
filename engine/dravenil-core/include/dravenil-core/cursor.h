#pragma once

// The undo and redo state of a project's edit history as the snapshot shows
// it: whether undo and redo are possible and a summary of the batch each
// would move over.

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dravenil::core {

// What a batch of edits did, as one word. `mixed` when its rows differ.
enum class BatchKind : std::uint8_t {
  cut,
  nudge,
  remove,
  correct,
  assign_speaker,
  insert,
  delete_insert,
  clear_overlay,
  merge_speaker,
  delete_speaker,
  chapter,
  mixed,
  dismiss_sound,
};

template <>
struct EnumNames<BatchKind> {
  static constexpr std::array<std::string_view, 13> names{
      "cut",           "nudge",         "remove",         "correct", "assign_speaker", "insert",       "delete_insert",
      "clear_overlay", "merge_speaker", "delete_speaker", "chapter", "mixed",          "dismiss_sound"};
};

struct BatchSummary {
  // The request id of the command that wrote the batch.
  RequestId id;
  BatchKind kind = BatchKind::mixed;
  // Rows of the batch that carry a cut id, and all its rows; both saturate.
  std::uint32_t cuts = 0;
  std::uint32_t edits = 0;

  friend bool operator==(const BatchSummary&, const BatchSummary&) = default;
};

// `undoable` and `redoable` are true exactly when the matching batch is
// present.
struct Cursor {
  bool undoable = false;
  bool redoable = false;
  std::optional<BatchSummary> undo_batch;
  std::optional<BatchSummary> redo_batch;

  friend bool operator==(const Cursor&, const Cursor&) = default;
};

void to_json(json::Value& out, const BatchSummary& batch);
void to_json(json::Value& out, const Cursor& cursor);

}  // namespace dravenil::core
