#pragma once

// What a transcript token is. Words and fillers are the spoken tokens.

#include <array>
#include <cstdint>
#include <string_view>

#include "dravenil-core/enum_names.h"

namespace dravenil::core {

enum class TokenKind : std::uint8_t { word, filler, pause, sound };

template <>
struct EnumNames<TokenKind> {
  static constexpr std::array<std::string_view, 4> names{"word", "filler", "pause", "sound"};
};

constexpr bool is_spoken(TokenKind kind) { return kind == TokenKind::word || kind == TokenKind::filler; }

}  // namespace dravenil::core
