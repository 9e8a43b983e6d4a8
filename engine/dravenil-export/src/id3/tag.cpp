#include "dravenil-export/id3/tag.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "dravenil-core/chapter_plan.h"

namespace dravenil::exporting::id3 {

namespace {

core::EngineError tag_refused() { return core::EngineError::InvalidSetting{core::SettingName::tag}; }

bool holds_id(const std::vector<Frame>& frames, std::string_view id) {
  return std::ranges::any_of(frames, [&](const Frame& f) { return std::string_view(f.id.data(), 4) == id; });
}

}  // namespace

core::Result<Tag> tag_with_chapters(std::span<const Id3Frame> tags, std::span<const core::ChapterMark> chapters,
                                    std::uint64_t duration_ms) {
  std::vector<Frame> frames;
  for (const auto& tag : tags) {
    const bool is_year = std::holds_alternative<Year>(tag);
    const std::string_view id = is_year ? "TDRC" : "TIT2";
    if (holds_id(frames, id)) return std::unexpected(tag_refused());
    if (is_year) {
      const auto year = std::get<Year>(tag).value;
      if (year > 9999) return std::unexpected(tag_refused());
      frames.push_back(text_frame(id, fmt::format("{:04}", year)));
    } else {
      const auto& title = std::get<Title>(tag).text;
      if (title.find('\0') != std::string::npos) return std::unexpected(tag_refused());
      frames.push_back(text_frame(id, title));
    }
  }

  Tag out;
  auto chapter_frames = chapters::frames(chapters);
  if (chapter_frames) {
    std::ranges::move(*chapter_frames, std::back_inserter(frames));
  } else {
    out.chapters_refused = chapter_frames.error();
  }
  frames.push_back(text_frame("TLEN", std::to_string(duration_ms)));
  frames.push_back(text_frame("TSSE", encoder_description));

  std::uint64_t size = 0;
  for (const auto& frame : frames) size += frame_header_len + frame.body.size();
  if (size > max_synchsafe) return std::unexpected(tag_refused());

  out.bytes.reserve(10 + size);
  const auto header_size = synchsafe(static_cast<std::uint32_t>(size));
  out.bytes.insert(out.bytes.end(), {'I', 'D', '3', 0x04, 0x00, 0x00});
  out.bytes.insert(out.bytes.end(), header_size.begin(), header_size.end());
  for (const auto& frame : frames) {
    auto appended = append_frame_bytes(frame, out.bytes);
    if (!appended) return std::unexpected(std::move(appended.error()));
  }
  return out;
}

}  // namespace dravenil::exporting::id3
