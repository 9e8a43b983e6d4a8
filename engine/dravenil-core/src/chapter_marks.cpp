#include "dravenil-core/chapter_marks.h"

#include <algorithm>

namespace dravenil::core {

ChapterLists chapter_lists(std::span<const ChapterSnapshot> chapters, std::span<const std::uint64_t> kept_ms,
                           std::uint64_t total_ms) {
  ChapterLists lists;
  const auto ms_of = [&](std::size_t j) { return j < kept_ms.size() ? kept_ms[j] : total_ms; };
  std::size_t j = 0;
  for (const ChapterSnapshot& chapter : chapters) {
    if (chapter.state == ChapterState::after_end) {
      lists.past_end.push_back(chapter.title);
      continue;
    }
    const std::uint64_t start = ms_of(j);
    lists.marks.push_back(ChapterMark{chapter.title, start, std::max(ms_of(j + 1), start)});
    if (chapter.state == ChapterState::conflict) lists.clashing.push_back(chapter.title);
    if (chapter.state == ChapterState::moved_to_cut) lists.moved.push_back(MovedChapter{chapter.title, start});
    ++j;
  }
  return lists;
}

}  // namespace dravenil::core
