#include "dravenil-intelligence/words/segment_words.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace dravenil::intelligence::words {

namespace {

using core::transcript::words::EngineWord;

struct Piece {
  std::string text;
  std::uint64_t chars = 0;
};

// Splits at Unicode white space and drops category Cc characters; ill-formed
// bytes are kept as they are (the word checks refuse nothing for them).
std::vector<Piece> pieces_of(std::string_view text) {
  std::vector<Piece> pieces;
  Piece current;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t from = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && u_isUWhiteSpace(c)) {
      if (!current.text.empty()) pieces.push_back(std::move(current));
      current = Piece{};
      continue;
    }
    if (c >= 0 && u_charType(c) == U_CONTROL_CHAR) continue;
    current.text.append(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(i - from)));
    ++current.chars;
  }
  if (!current.text.empty()) pieces.push_back(std::move(current));
  return pieces;
}

double seconds_or_zero(double value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; }

}  // namespace

std::vector<EngineWord> segment_words(std::span<const Segment> segments) {
  std::vector<EngineWord> out;
  out.reserve(segments.size());
  for (const Segment& segment : segments) {
    std::vector<Piece> pieces = pieces_of(segment.text);
    if (pieces.empty()) continue;
    const double s = seconds_or_zero(segment.start);
    const double e = std::max(seconds_or_zero(segment.end), s);
    const double span = e - s;
    std::optional<float> confidence;
    if (segment.probability) {
      const float p = *segment.probability;
      confidence = std::isnan(p) ? p : std::clamp(p, 0.0f, 1.0f);
    }
    std::uint64_t total = 0;
    for (const Piece& piece : pieces) total += piece.chars;
    total = std::max<std::uint64_t>(total, 1);
    std::uint64_t before = 0;
    for (Piece& piece : pieces) {
      const double start = s + (span * static_cast<double>(before)) / static_cast<double>(total);
      before += piece.chars;
      const double end = s + (span * static_cast<double>(before)) / static_cast<double>(total);
      out.push_back(EngineWord{std::move(piece.text), start, end, confidence});
    }
  }
  return out;
}

}  // namespace dravenil::intelligence::words
