#include "dravenil-core/text_reading.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstddef>

namespace dravenil::core::text {

namespace {

bool is_combining_mark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

// The character at `at`, moving `at` past it; an ill-formed sequence reads as
// U+FFFD and moves on by what it took.
char32_t next_char(std::string_view text, std::size_t& at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  auto i = static_cast<int32_t>(at);
  UChar32 c = 0;
  U8_NEXT(bytes, i, length, c);
  at = static_cast<std::size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// The walks below stop where ICU's 32-bit lengths do.
std::size_t walked_length(std::string_view text) { return std::min<std::size_t>(text.size(), INT32_MAX); }

bool is_right_to_left_letter(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

bool is_letter(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
  return c >= 0xAA && u_isUAlphabetic(static_cast<UChar32>(c)) && !is_combining_mark(c);
}

}  // namespace

namespace reading {

std::vector<std::string_view> read_clusters(std::string_view text) {
  std::vector<std::string_view> clusters;
  const std::size_t length = walked_length(text);
  std::size_t cluster = 0;
  for (std::size_t at = 0; at < length;) {
    const std::size_t here = at;
    const char32_t c = next_char(text, at);
    if (here != 0 && !is_combining_mark(c)) {
      clusters.push_back(text.substr(cluster, here - cluster));
      cluster = here;
    }
  }
  if (length != 0) clusters.push_back(text.substr(cluster, length - cluster));
  return clusters;
}

std::uint64_t width(std::string_view text) {
  std::uint64_t count = 0;
  const std::size_t length = walked_length(text);
  for (std::size_t at = 0; at < length;) {
    if (!is_combining_mark(next_char(text, at))) ++count;
  }
  return count;
}

}  // namespace reading

namespace bidi {

std::optional<char32_t> line_mark(bool right_to_left, std::string_view line) {
  constexpr char32_t rlm = 0x200F;
  if (!right_to_left) return std::nullopt;
  const std::size_t length = walked_length(line);
  for (std::size_t at = 0; at < length;) {
    const char32_t c = next_char(line, at);
    if (c == 0x061C || c == rlm) return std::nullopt;
    if (c == 0x200E) return rlm;
    if (is_letter(c)) return is_right_to_left_letter(c) ? std::nullopt : std::optional<char32_t>(rlm);
  }
  return rlm;
}

}  // namespace bidi
}  // namespace dravenil::core::text
