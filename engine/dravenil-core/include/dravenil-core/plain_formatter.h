#pragma once

// Base of the fmt formatters of engine values. They print the value's text
// form as it is and take no format specifications, which keeps fmt/format.h
// out of the headers that declare them.

#include <fmt/core.h>

namespace dravenil::core {

struct PlainFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
};

}  // namespace dravenil::core
