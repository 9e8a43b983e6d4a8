#pragma once

// The chapters as the history's applied edits leave them, kept between
// snapshots: replaying them walks every row, while only a chapter edit, or
// its undo or redo, can change them.

#include <cstdint>
#include <span>
#include <vector>

#include "dravenil-core/chapter_list.h"
#include "dravenil-core/edit_history.h"

namespace dravenil::session::snapshot {

class ChapterMemo {
 public:
  // The live chapters of `history`, replayed again only when its applied
  // non-cut rows differ from those of the last call.
  std::span<const core::ChapterRecord> chapters(const core::History& history) {
    if (!filled_ || generation_ != history.non_cut_generation()) {
      records_ = history.chapters();
      generation_ = history.non_cut_generation();
      filled_ = true;
    }
    return records_;
  }

 private:
  bool filled_ = false;
  std::uint64_t generation_ = 0;
  std::vector<core::ChapterRecord> records_;
};

}  // namespace dravenil::session::snapshot
