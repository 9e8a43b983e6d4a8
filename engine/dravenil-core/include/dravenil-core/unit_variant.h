#pragma once

// Base of the empty structs that stand for variants without payload inside a
// std::variant (error kinds, stored enumerations): every value of one such
// type equals every other, and no two such types compare with each other.

namespace dravenil::core {

template <class Self>
struct UnitVariant {
  friend constexpr bool operator==(const Self&, const Self&) { return true; }
};

}  // namespace dravenil::core
