#pragma once

// The chapter marks of an export: the chapter list (chapter_list.h) turned
// into marks in milliseconds of the exported programme, with the chapters
// left out or moved and the warnings the export sheet shows about them.

#include "dravenil-core/chapter_snapshot.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dravenil::core {

struct ChapterMark {
  std::string title;
  std::uint64_t start_ms = 0;
  // The next mark's start, or the programme's end for the last; never
  // before the start.
  std::uint64_t end_ms = 0;
  friend bool operator==(const ChapterMark&, const ChapterMark&) = default;
};

struct MovedChapter {
  std::string title;
  std::uint64_t start_ms = 0;
  friend bool operator==(const MovedChapter&, const MovedChapter&) = default;
};

struct RuleWarning {
  struct FirstNotAtStart {
    EditId chapter;
    std::string title;
    std::uint64_t start_ms = 0;
    friend bool operator==(const FirstNotAtStart&, const FirstNotAtStart&) = default;
  };
  struct FewerThanThree {
    std::uint32_t marks = 0;
    friend bool operator==(const FewerThanThree&, const FewerThanThree&) = default;
  };
  // Two consecutive marks less than two minutes apart.
  struct TooClose {
    std::string title;
    std::string previous_title;
    std::uint64_t gap_ms = 0;
    friend bool operator==(const TooClose&, const TooClose&) = default;
  };
  // Longer than 45 characters (Unicode scalar values).
  struct TitleTooLong {
    std::string title;
    std::uint64_t characters = 0;
    friend bool operator==(const TitleTooLong&, const TitleTooLong&) = default;
  };
  struct Emoji {
    std::string title;
    friend bool operator==(const Emoji&, const Emoji&) = default;
  };
  std::variant<FirstNotAtStart, FewerThanThree, TooClose, TitleTooLong, Emoji> value;
  friend bool operator==(const RuleWarning&, const RuleWarning&) = default;
};

struct ChapterPlan {
  std::vector<ChapterMark> marks;
  std::vector<std::string> omitted_after_end;
  std::vector<std::string> conflicts;
  std::vector<MovedChapter> moved_to_cut;
  // Marks titled "Chapter " and digits only, as the editor names new ones.
  std::uint32_t default_titles = 0;
  std::vector<RuleWarning> rule_warnings;
  friend bool operator==(const ChapterPlan&, const ChapterPlan&) = default;
};

// `chapters` as chapter_list gives them (ordered by output time, then id);
// `out_len` is the programme's length. Every chapter but those after the end
// gets a mark, conflicts included.
ChapterPlan chapter_plan(std::span<const ChapterSnapshot> chapters, Frames out_len, SampleRate rate);

// (frames × 1000 + rate div 2) div rate, a rate of 0 or 1 counting as 1;
// a result beyond 64 bits is the largest value.
std::uint64_t frames_to_ms(Frames frames, SampleRate rate);

}  // namespace dravenil::core
