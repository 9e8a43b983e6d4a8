#include "gapless_trim.h"

#include <gtest/gtest.h>

namespace dravenil::audio {
namespace {

TEST(GaplessTrim, AppliesOnlyWhenTheTagAgreesWithTheTrack) {
  constexpr std::uint64_t total = 2112 + 448 + 11259375;
  struct Case {
    const char* value;
    std::optional<std::uint64_t> declared;
    Trim expected;
  };
  const Case cases[] = {
      {" 00000000 00000840 000001C0 0000000000ABCDEF", total, {11259375, 2112}},
      {"0 840 1c0 abcdef", total, {11259375, 2112}},
      {"0 +840 1C0 ABCDEF trailing fields", total, {11259375, 2112}},
      {" 00000000 00000840 000001C0 0000000000ABCDEF", total + 1, {}},
      {" 00000000 00000840 000001C0 0000000000ABCDEF", std::nullopt, {}},
      {"0 840 1C0", total, {}},            // a field missing
      {"0 840 1C0 0", 2112 + 448, {}},     // length 0
      {"0 84G 1C0 ABCDEF", total, {}},     // not hexadecimal
      {"0 + 1C0 ABCDEF", total, {}},       // a sign without digits
      {"0 FFFFFFFFFFFFFFFF 1 1", 0, {}},   // the sum overflows
      {"0 10000000000000000 1 1", 0, {}},  // beyond 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_from_itunsmpb(c.value, c.declared), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace dravenil::audio
