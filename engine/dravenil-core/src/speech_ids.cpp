#include "dravenil-core/speech_ids.h"

#include "hex.h"

#include <algorithm>

namespace dravenil::core {
namespace {

bool is_locale_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<Engine> parse_engine(std::string_view text) { return from_name<Engine>(text); }

std::optional<Locale> Locale::make(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), is_locale_byte)) return std::nullopt;
  return Locale(std::string(text));
}

std::optional<ModelId> ModelId::from_hex(std::string_view text) {
  Bytes bytes{};
  if (!hex::decode(text, bytes)) return std::nullopt;
  return ModelId(bytes);
}

std::string ModelId::to_string() const { return hex::encode(bytes_); }

TextDirection text_direction_of_tag(std::string_view tag) {
  std::string_view language = tag.substr(0, tag.find_first_of("-_"));
  if (language.size() != 2) return TextDirection::left_to_right;
  const char pair[2] = {ascii_lower(language[0]), ascii_lower(language[1])};
  static constexpr std::string_view right_to_left[] = {"ar", "fa", "he", "ps", "sd", "ur", "yi"};
  for (std::string_view rtl : right_to_left)
    if (rtl == std::string_view(pair, 2)) return TextDirection::right_to_left;
  return TextDirection::left_to_right;
}

TextDirection text_direction_of_track(const std::optional<Locale>& locale) {
  return locale ? text_direction_of_tag(locale->text()) : TextDirection::left_to_right;
}

}  // namespace dravenil::core

namespace dravenil::core {

void to_json(json::Value& out, const Locale& locale) { json::set_string(out, locale.text()); }

json::Result<Locale> from_json(const json::Node& node, std::type_identity<Locale>) {
  auto text = node.string();
  if (!text) return std::unexpected(node.invalid_type("a string"));
  auto locale = Locale::make(*text);
  if (!locale) return std::unexpected(node.error(std::string(locale_parse_error)));
  return *locale;
}

void to_json(json::Value& out, const ModelId& id) { json::set_string(out, id.to_string()); }

json::Result<ModelId> from_json(const json::Node& node, std::type_identity<ModelId>) {
  auto text = node.string();
  if (!text) return std::unexpected(node.invalid_type("a string"));
  auto id = ModelId::from_hex(*text);
  if (!id) return std::unexpected(node.error(std::string(model_id_parse_error)));
  return *id;
}

}  // namespace dravenil::core
