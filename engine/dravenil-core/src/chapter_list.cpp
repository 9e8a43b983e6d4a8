#include "dravenil-core/chapter_list.h"

#include "dravenil-core/chapter_plan.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/text.h"

#include <fmt/format.h>
#include <algorithm>
#include <unordered_map>
#include <variant>

namespace dravenil::core {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// The output frames kept before source frame `start`.
Frames kept_before(const edl::Timeline& timeline, Frames start) {
  Frames kept{0};
  for (const auto& segment : timeline.segments()) {
    if (segment.source_start >= start) break;
    kept += std::min(segment.source_end, start) - segment.source_start;
  }
  return kept;
}

bool inside_kept(const edl::Timeline& timeline, Frames start) {
  return std::ranges::any_of(timeline.segments(), [&](const edl::Timeline::Segment& segment) {
    return segment.source_start <= start && start < segment.source_end;
  });
}

}  // namespace

ChapterReplay History::chapter_replay() const {
  ChapterReplay replay;
  for (const EditRow& row : rows_) {
    if (row.seq > cursor_) break;
    if (!row.live()) continue;
    std::visit(Overloaded{
                   [&](const ChapterAddPayload& add) {
                     replay.live.insert_or_assign(row.seq, ChapterRecord{row.seq, add.title, add.anchor});
                     replay.standing.insert_or_assign(row.seq, ChapterStanding::live);
                   },
                   [&](const ChapterRenamePayload& rename) {
                     if (auto it = replay.live.find(rename.chapter); it != replay.live.end())
                       it->second.title = rename.title;
                   },
                   [&](const ChapterMovePayload& move) {
                     if (auto it = replay.live.find(move.chapter); it != replay.live.end())
                       it->second.anchor = move.anchor;
                   },
                   [&](const ChapterRemovePayload& remove) {
                     if (replay.live.erase(remove.chapter) != 0)
                       replay.standing.insert_or_assign(remove.chapter, ChapterStanding::removed);
                   },
                   [](const auto&) {},
               },
               row.payload.value);
  }
  return replay;
}

std::vector<ChapterRecord> History::chapters() const {
  ChapterReplay replay = chapter_replay();
  std::vector<ChapterRecord> records;
  records.reserve(replay.live.size());
  for (auto& [id, record] : replay.live) records.push_back(std::move(record));
  return records;
}

Result<ChapterRecord> History::live_chapter(EditId chapter) const {
  ChapterReplay replay = chapter_replay();
  if (auto it = replay.live.find(chapter); it != replay.live.end()) return std::move(it->second);
  if (replay.standing.contains(chapter)) return std::unexpected(EngineError::ChapterRemoved{});
  return std::unexpected(EngineError::UnknownChapter{});
}

ChapterPlace place(const ChapterAnchor& anchor, const edl::Timeline& timeline) {
  const Frames end = timeline.output_length();
  if (const auto* word = anchor.as_word()) {
    const Frames out = kept_before(timeline, word->start);
    if (out >= end) return ChapterPlace{out, ChapterState::after_end};
    return ChapterPlace{out, inside_kept(timeline, word->start) ? ChapterState::placed : ChapterState::moved_to_cut};
  }
  return ChapterPlace{Frames{0}, end.value == 0 ? ChapterState::after_end : ChapterState::placed};
}

std::vector<ChapterSnapshot> chapter_list(std::span<const ChapterRecord> records, const edl::Timeline& timeline,
                                          SampleRate rate) {
  std::vector<ChapterSnapshot> list;
  list.reserve(records.size());
  for (const ChapterRecord& record : records) {
    const ChapterPlace placed = place(record.anchor, timeline);
    list.push_back(ChapterSnapshot{record.id, record.title, record.anchor, placed.out_time, placed.state});
  }

  // Two marks in one millisecond cannot both be told apart by a player.
  std::unordered_map<std::uint64_t, std::size_t> per_ms;
  for (const auto& chapter : list)
    if (chapter.state != ChapterState::after_end) ++per_ms[frames_to_ms(chapter.out_time, rate)];
  for (auto& chapter : list) {
    if (chapter.state != ChapterState::after_end && per_ms[frames_to_ms(chapter.out_time, rate)] >= 2)
      chapter.state = ChapterState::conflict;
  }

  std::ranges::stable_sort(list, [](const ChapterSnapshot& a, const ChapterSnapshot& b) {
    if (a.out_time != b.out_time) return a.out_time < b.out_time;
    return a.id < b.id;
  });
  return list;
}

std::optional<std::string> checked_title(std::string_view text) {
  const std::string_view trimmed = text::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  // U+0000, LF, CR, and U+2028/U+2029 (E2 80 A8 / E2 80 A9 in UTF-8).
  for (std::string_view refused : {std::string_view("\0", 1), std::string_view("\n"), std::string_view("\r"),
                                   std::string_view("\xE2\x80\xA8"), std::string_view("\xE2\x80\xA9")}) {
    if (trimmed.find(refused) != std::string_view::npos) return std::nullopt;
  }
  return std::string(trimmed);
}

std::string default_title(std::span<const ChapterSnapshot> current, const ChapterAnchor& anchor,
                          const edl::Timeline& timeline) {
  const Frames at = place(anchor, timeline).out_time;
  const auto before = std::ranges::count_if(current, [&](const ChapterSnapshot& c) { return c.out_time <= at; });
  return fmt::format("Chapter {}", before + 1);
}

}  // namespace dravenil::core
