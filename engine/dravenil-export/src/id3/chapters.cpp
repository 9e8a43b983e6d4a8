#include "dravenil-export/id3/chapters.h"

#include <limits>
#include <string>

#include "dravenil-core/chapter_plan.h"

namespace dravenil::exporting::id3::chapters {

namespace {

constexpr std::size_t max_entries = 255;

void append_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::expected<std::vector<Frame>, ChapterRefusal> frames(std::span<const core::ChapterMark> marks) {
  if (marks.empty()) return std::vector<Frame>{};
  if (marks.size() > max_entries) return std::unexpected(ChapterRefusal::TooMany);

  Frame toc{{'C', 'T', 'O', 'C'}, {}};
  append_text(toc.body, "toc");
  // Top-level and ordered.
  toc.body.insert(toc.body.end(), {0x00, 0x03, static_cast<std::uint8_t>(marks.size())});

  std::vector<Frame> out;
  out.reserve(marks.size() + 1);
  out.emplace_back();
  constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const auto& mark = marks[i];
    if (mark.title.find('\0') != std::string::npos) return std::unexpected(ChapterRefusal::Nul);
    if (mark.start_ms > limit || mark.end_ms > limit) return std::unexpected(ChapterRefusal::TooLong);
    auto title = frame_bytes(text_frame("TIT2", mark.title));
    if (!title) return std::unexpected(ChapterRefusal::TooLong);

    const std::string element = "chp" + std::to_string(i);
    Frame chap{{'C', 'H', 'A', 'P'}, {}};
    chap.body.reserve(element.size() + 17 + title->size());
    append_text(chap.body, element);
    chap.body.push_back(0x00);
    append_be32(chap.body, static_cast<std::uint32_t>(mark.start_ms));
    append_be32(chap.body, static_cast<std::uint32_t>(mark.end_ms));
    // No byte offsets: players seek by time.
    append_be32(chap.body, 0xFFFF'FFFF);
    append_be32(chap.body, 0xFFFF'FFFF);
    chap.body.insert(chap.body.end(), title->begin(), title->end());
    out.push_back(std::move(chap));

    append_text(toc.body, element);
    toc.body.push_back(0x00);
  }
  out.front() = std::move(toc);
  return out;
}

}  // namespace dravenil::exporting::id3::chapters
