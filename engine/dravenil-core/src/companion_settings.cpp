#include "dravenil-core/companion_settings.h"

#include <algorithm>

namespace dravenil::core {

CompanionSettings CompanionSettings::normalised() const {
  CompanionSettings out = *this;
  auto& formats = out.transcript_formats;
  std::sort(formats.begin(), formats.end());
  formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
  return out;
}

std::string CompanionSettings::formats_text() const {
  std::string text;
  for (TranscriptFormat format : transcript_formats) {
    if (!text.empty()) text += ',';
    text += to_name(format);
  }
  return text;
}

std::optional<std::vector<TranscriptFormat>> CompanionSettings::parse_formats(std::string_view text) {
  std::vector<TranscriptFormat> formats;
  if (text.empty()) return formats;
  std::size_t begin = 0;
  while (true) {
    std::size_t comma = text.find(',', begin);
    auto piece = text.substr(begin, comma == std::string_view::npos ? text.npos : comma - begin);
    auto format = from_name<TranscriptFormat>(piece);
    // Strictly ascending: one text per set, as formats_text writes it.
    if (!format || (!formats.empty() && formats.back() >= *format)) return std::nullopt;
    formats.push_back(*format);
    if (comma == std::string_view::npos) return formats;
    begin = comma + 1;
  }
}

}  // namespace dravenil::core
