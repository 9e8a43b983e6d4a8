#pragma once

#include <algorithm>
#include <string_view>

namespace dravenil::session::db::ascii {

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal length and equal bytes once the letters A to Z are folded; every other byte
// (UTF-8 included) must match exactly, as SQLite compares declared types and names.
constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace dravenil::session::db::ascii
