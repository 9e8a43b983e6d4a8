#include "dravenil-export/id3/frame.h"

#include <algorithm>

namespace dravenil::exporting::id3 {

Frame text_frame(std::string_view id, std::string_view text) {
  Frame frame;
  std::copy_n(id.begin(), std::min<std::size_t>(id.size(), 4), frame.id.begin());
  frame.body.reserve(text.size() + 1);
  frame.body.push_back(utf8);
  frame.body.insert(frame.body.end(), text.begin(), text.end());
  return frame;
}

std::array<std::uint8_t, 4> synchsafe(std::uint32_t size) {
  return {static_cast<std::uint8_t>((size >> 21) & 0x7F), static_cast<std::uint8_t>((size >> 14) & 0x7F),
          static_cast<std::uint8_t>((size >> 7) & 0x7F), static_cast<std::uint8_t>(size & 0x7F)};
}

core::Result<void> append_frame_bytes(const Frame& frame, std::vector<std::uint8_t>& out) {
  if (frame.body.size() > max_synchsafe) {
    return std::unexpected(core::EngineError::InvalidSetting{core::SettingName::tag});
  }
  const auto size = synchsafe(static_cast<std::uint32_t>(frame.body.size()));
  out.insert(out.end(), frame.id.begin(), frame.id.end());
  out.insert(out.end(), size.begin(), size.end());
  out.push_back(0x00);
  out.push_back(0x00);
  out.insert(out.end(), frame.body.begin(), frame.body.end());
  return {};
}

core::Result<std::vector<std::uint8_t>> frame_bytes(const Frame& frame) {
  std::vector<std::uint8_t> out;
  if (frame.body.size() <= max_synchsafe) out.reserve(frame_header_len + frame.body.size());
  auto appended = append_frame_bytes(frame, out);
  if (!appended) return std::unexpected(std::move(appended.error()));
  return out;
}

}  // namespace dravenil::exporting::id3
