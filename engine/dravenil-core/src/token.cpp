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

void to_json(json::Value& out, const Token& token) {
  json::ObjectWriter w(out);
  w.field("ref", token.ref);
  w.field("track", token.track);
  w.field("kind", token.kind);
  w.field("text", token.text);
  w.field("display_text", token.display_text);
  w.field("own_text_bytes", token.own_text_bytes);
  w.field("own_text_utf16", token.own_text_utf16);
  w.field("word_count", token.word_count);
  w.field("corrected", token.corrected);
  w.field("inserted", token.inserted);
  w.field("start", token.start);
  w.field("end", token.end);
  w.field("speaker", token.speaker);
  // Widened, not shortened: the application reads the float's exact value.
  w.field("confidence", token.confidence ? std::optional<double>(*token.confidence) : std::nullopt);
  w.field("cut", token.cut);
  w.field("paragraph_break", token.paragraph_break);
  json::sort_keys(out);
}

}  // namespace dravenil::core
