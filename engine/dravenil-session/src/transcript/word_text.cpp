#include "transcript/word_text.h"

#include "dravenil-core/text.h"

namespace dravenil::session::transcript::text {
namespace {

// The Unicode White_Space property: a short, stable list.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_refused(char32_t c) {
  const bool allowed_control = c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D;
  return (c < 0x20 && !allowed_control) || c == 0x7F || (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The character at `i` of well-formed UTF-8, advancing `i` past it.
char32_t next_char(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  i += length;
  return c;
}

}  // namespace

core::Result<std::string> normalise(std::string_view text) {
  // NFC output is well-formed UTF-8 (ill-formed input became U+FFFD).
  const std::string composed = core::text::nfc(text);
  std::string out;
  out.reserve(composed.size());
  std::size_t chars = 0;
  bool pending_space = false;
  for (std::size_t i = 0; i < composed.size();) {
    const std::size_t start = i;
    const char32_t c = next_char(composed, i);
    if (is_refused(c)) return std::unexpected(core::EngineError::InvalidCorrection{});
    if (is_white_space(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      out.push_back(' ');
      ++chars;
      pending_space = false;
    }
    out.append(composed, start, i - start);
    ++chars;
  }
  if (chars == 0 || chars > max_word_chars) return std::unexpected(core::EngineError::InvalidCorrection{});
  return out;
}

}  // namespace dravenil::session::transcript::text
