#pragma once

// Enumerations stored or sent by name. Each named enumeration specialises
// EnumNames with the names of its enumerators in declaration order
// (enumerator i is names[i]); to_name, from_name, the fmt formatter and the
// JSON reader and writer (json.h) all work from that one table.
//
//     template <> struct EnumNames<Engine> {
//         static constexpr std::array<std::string_view, 2> names{"apple", "whisper"};
//     };
//
// Names are exact and case-sensitive. A name that is not in the table is
// never defaulted: from_name gives nothing and the JSON reader fails with an
// unknown-variant error listing the names in table order.

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

#include "dravenil-core/plain_formatter.h"

#include <fmt/core.h>

namespace dravenil::core {

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  { EnumNames<E>::names.size() } -> std::convertible_to<std::size_t>;
  { EnumNames<E>::names[0] } -> std::convertible_to<std::string_view>;
};

template <NamedEnum E>
constexpr std::size_t enum_count() {
  return EnumNames<E>::names.size();
}

template <NamedEnum E>
constexpr std::string_view to_name(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

template <NamedEnum E>
constexpr std::optional<E> from_name(std::string_view name) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

// Every enumerator in declaration order.
template <NamedEnum E>
constexpr std::array<E, enum_count<E>()> enum_values() {
  std::array<E, enum_count<E>()> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<E>(i);
  return values;
}

}  // namespace dravenil::core

template <dravenil::core::NamedEnum E>
struct fmt::formatter<E> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(E value, Ctx& ctx) const {
    auto name = dravenil::core::to_name(value);
    return fmt::format_to(ctx.out(), "{}", fmt::string_view(name.data(), name.size()));
  }
};
