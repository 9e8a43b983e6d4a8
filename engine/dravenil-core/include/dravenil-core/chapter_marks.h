#pragma once

// The chapter marks an export embeds, and the chapters it reports instead:
// those past the end of the programme, those that clash in one millisecond
// and those moved to the join of a cut.

#include "dravenil-core/chapter_snapshot.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dravenil::core {

struct ChapterMark {
  std::string title;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  friend bool operator==(const ChapterMark&, const ChapterMark&) = default;
};

struct MovedChapter {
  std::string title;
  std::uint64_t start_ms = 0;
  friend bool operator==(const MovedChapter&, const MovedChapter&) = default;
};

struct ChapterLists {
  std::vector<ChapterMark> marks;
  std::vector<std::string> past_end;
  std::vector<std::string> clashing;
  std::vector<MovedChapter> moved;
  friend bool operator==(const ChapterLists&, const ChapterLists&) = default;
};

// `chapters` in chapter-list order; `kept_ms` the start of each chapter that
// is not after the end, in that order; `total_ms` the programme's length.
// Each kept chapter is marked up to the next one's start (the end for the
// last), never shorter than nothing; a missing start counts as the end.
ChapterLists chapter_lists(std::span<const ChapterSnapshot> chapters, std::span<const std::uint64_t> kept_ms,
                           std::uint64_t total_ms);

}  // namespace dravenil::core
