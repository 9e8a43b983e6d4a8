#include "dravenil-core/token.h"

namespace dravenil::core {

std::string_view Token::own_text() const {
  const std::string_view whole = display_text;
  const std::size_t length = own_text_bytes;
  if (length > whole.size()) return whole;
  // A UTF-8 continuation byte (10xxxxxx) at the cut would split a character.
  if (length < whole.size() && (static_cast<unsigned char>(whole[length]) & 0xC0U) == 0x80U) return whole;
  return whole.substr(0, length);
}

}  // namespace dravenil::core
