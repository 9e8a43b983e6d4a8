#include "dravenil-core/chapter_plan.h"

#include "dravenil-core/saturating.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace dravenil::core {
namespace {

constexpr std::uint64_t too_close_ms = 120'000;
constexpr std::uint64_t longest_title = 45;

// "Chapter " and one or more ASCII digits: the title the editor gives a new
// chapter, left unchanged.
bool is_default_title(std::string_view title) {
  constexpr std::string_view prefix = "Chapter ";
  if (!title.starts_with(prefix) || title.size() == prefix.size()) return false;
  return std::ranges::all_of(title.substr(prefix.size()), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_emoji(UChar32 c) {
  return c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 || (c >= 0x2194 && c <= 0x21AA) ||
         (c >= 0x2300 && c <= 0x23FF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) || c == 0x3030 ||
         c == 0x303D || c == 0x3297 || c == 0x3299 || (c >= 0x1F000 && c <= 0x1FAFF);
}

struct TitleFacts {
  std::uint64_t characters = 0;
  bool emoji = false;
};

// Counts scalar values; an ill-formed byte counts as one (U+FFFD).
TitleFacts title_facts(std::string_view title) {
  TitleFacts facts;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(title.data());
  const auto length = static_cast<std::int64_t>(title.size());
  for (std::int64_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    ++facts.characters;
    facts.emoji = facts.emoji || is_emoji(c);
  }
  return facts;
}

}  // namespace

std::uint64_t frames_to_ms(Frames frames, SampleRate rate) {
  const unsigned __int128 r = rate.value < 2 ? 1 : rate.value;
  const unsigned __int128 ms = (static_cast<unsigned __int128>(frames.value) * 1000 + r / 2) / r;
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  return ms > largest ? largest : static_cast<std::uint64_t>(ms);
}

ChapterPlan chapter_plan(std::span<const ChapterSnapshot> chapters, Frames out_len, SampleRate rate) {
  ChapterPlan plan;
  std::vector<const ChapterSnapshot*> marked;
  for (const ChapterSnapshot& chapter : chapters) {
    if (chapter.state == ChapterState::after_end)
      plan.omitted_after_end.push_back(chapter.title);
    else
      marked.push_back(&chapter);
  }
  const std::uint64_t programme_end = frames_to_ms(out_len, rate);
  for (std::size_t i = 0; i < marked.size(); ++i) {
    const ChapterSnapshot& chapter = *marked[i];
    const std::uint64_t start = frames_to_ms(chapter.out_time, rate);
    const std::uint64_t next = i + 1 < marked.size() ? frames_to_ms(marked[i + 1]->out_time, rate) : programme_end;
    plan.marks.push_back({chapter.title, start, std::max(start, next)});
    if (chapter.state == ChapterState::conflict) plan.conflicts.push_back(chapter.title);
    if (chapter.state == ChapterState::moved_to_cut) plan.moved_to_cut.push_back({chapter.title, start});
    if (is_default_title(chapter.title)) ++plan.default_titles;
  }
  if (marked.empty()) return plan;

  auto& warnings = plan.rule_warnings;
  if (plan.marks.front().start_ms != 0)
    warnings.push_back(
        {RuleWarning::FirstNotAtStart{marked.front()->id, marked.front()->title, plan.marks.front().start_ms}});
  if (plan.marks.size() <= 2)
    warnings.push_back({RuleWarning::FewerThanThree{static_cast<std::uint32_t>(plan.marks.size())}});
  // Conflicting chapters share their millisecond on purpose; the conflict
  // itself is the warning for them.
  for (std::size_t i = 1; i < plan.marks.size(); ++i) {
    const std::uint64_t gap = sat_sub(plan.marks[i].start_ms, plan.marks[i - 1].start_ms);
    if (gap < too_close_ms && marked[i]->state != ChapterState::conflict)
      warnings.push_back({RuleWarning::TooClose{plan.marks[i].title, plan.marks[i - 1].title, gap}});
  }
  for (const ChapterSnapshot* chapter : marked) {
    const TitleFacts facts = title_facts(chapter->title);
    if (facts.characters > longest_title)
      warnings.push_back({RuleWarning::TitleTooLong{chapter->title, facts.characters}});
    if (facts.emoji) warnings.push_back({RuleWarning::Emoji{chapter->title}});
  }
  return plan;
}

}  // namespace dravenil::core
