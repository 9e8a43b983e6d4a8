#pragma once

// The identifiers that name a speech engine, a locale and a speech model, and
// the text direction of a locale. They are parsed strictly wherever text comes
// in (the project database, the engine interface, stored JSON records, the
// model store).

#include "dravenil-core/enum_names.h"
#include "dravenil-core/json.h"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/core.h>

namespace dravenil::core {

// The speech engine of a transcription: the system transcriber or whisper.cpp.
// Ordered apple before whisper.
enum class Engine : std::uint8_t { apple, whisper };

template <>
struct EnumNames<Engine> {
  static constexpr std::array<std::string_view, 2> names{"apple", "whisper"};
};

// Exactly "apple" or "whisper" (case-sensitive); nothing for any other text.
std::optional<Engine> parse_engine(std::string_view text);

enum class TextDirection : std::uint8_t { left_to_right, right_to_left };

template <>
struct EnumNames<TextDirection> {
  static constexpr std::array<std::string_view, 2> names{"left_to_right", "right_to_left"};
};

// A locale identifier: 1 to 64 bytes of ASCII letters, digits, "-" and "_",
// kept exactly as given (no case or separator normalisation).
class Locale {
 public:
  // Refuses the empty text, a text longer than 64 bytes and any other byte.
  static std::optional<Locale> make(std::string_view text);

  const std::string& text() const { return text_; }

  friend auto operator<=>(const Locale&, const Locale&) = default;

 private:
  explicit Locale(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The message of a refused locale where the refusal surfaces as an error.
inline constexpr std::string_view locale_parse_error = "not a locale identifier";

// A speech model's identity: the 32-byte content hash of the model; text
// form 64 lower-case hexadecimal digits in byte order.
class ModelId {
 public:
  using Bytes = std::array<std::uint8_t, 32>;

  constexpr ModelId() = default;
  constexpr explicit ModelId(const Bytes& bytes) : bytes_(bytes) {}

  // Exactly 64 hexadecimal digits of either case, high digit first.
  static std::optional<ModelId> from_hex(std::string_view text);

  std::string to_string() const;
  constexpr const Bytes& bytes() const { return bytes_; }

  friend constexpr auto operator<=>(const ModelId&, const ModelId&) = default;

 private:
  Bytes bytes_{};
};

// The message of a refused model id where the refusal surfaces as an error.
inline constexpr std::string_view model_id_parse_error = "not a model id (64 hex characters)";

// Right to left when the language part of the tag (up to the first "-" or
// "_") is one of ar, fa, he, ps, sd, ur, yi in any letter case.
TextDirection text_direction_of_tag(std::string_view tag);

// The direction of a track's transcript locale; left to right without one.
TextDirection text_direction_of_track(const std::optional<Locale>& locale);

// JSON: strings; a refused text reads as "not a locale identifier" or
// "not a model id (64 hex characters)". Engine and TextDirection read and
// write by their names.
void to_json(json::Value& out, const Locale& locale);
json::Result<Locale> from_json(const json::Node& node, std::type_identity<Locale>);
void to_json(json::Value& out, const ModelId& id);
json::Result<ModelId> from_json(const json::Node& node, std::type_identity<ModelId>);

}  // namespace dravenil::core

template <>
struct std::hash<dravenil::core::Locale> {
  std::size_t operator()(const dravenil::core::Locale& l) const noexcept { return std::hash<std::string>{}(l.text()); }
};

template <>
struct fmt::formatter<dravenil::core::Locale> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(const dravenil::core::Locale& l, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", l.text());
  }
};
template <>
struct fmt::formatter<dravenil::core::ModelId> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(const dravenil::core::ModelId& m, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", m.to_string());
  }
};
