#include "dravenil-audio/recorded_caf.h"

#include <gtest/gtest.h>

namespace dravenil::audio::recorded_caf {
namespace {

std::uint64_t data_size_field(const std::array<std::uint8_t, header_size>& h) {
  std::uint64_t v = 0;
  for (int i = 56; i < 64; ++i) v = v << 8 | h[static_cast<std::size_t>(i)];
  return v;
}

TEST(RecordedCaf, HeaderCarriesRateAndSealedSize) {
  const auto h = header(48000, true, 10);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "caff");
  EXPECT_EQ(std::string(h.begin() + 52, h.begin() + 56), "data");
  EXPECT_EQ(data_size_field(h), 44u);
  // 48000.0 as a big-endian double: 0x40E7700000000000.
  EXPECT_EQ(h[20], 0x40);
  EXPECT_EQ(h[21], 0xE7);
  EXPECT_EQ(h[22], 0x70);
  EXPECT_EQ(data_size_field(header(48000, false, 10)), ~std::uint64_t{0});
  EXPECT_EQ(data_size_field(header(48000, true, (std::uint64_t{1} << 62) - 1)), ~std::uint64_t{0});
}

TEST(RecordedCaf, InspectTellsOpenAndSealedFilesApart) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, header_size> first;
    std::uint64_t length;
    std::uint32_t rate;
    std::optional<CafExtent> expected;
  };
  const Case cases[] = {
      {"open, empty", header(48000, false, 0), 68, 48000, CafExtent{0, 0, false}},
      {"open, 70 bytes", header(48000, false, 0), 70, 48000, CafExtent{0, 2, false}},
      {"sealed, 70 bytes", header(48000, true, 0), 70, 48000, std::nullopt},
      {"sealed, matching", header(48000, true, 5), 88, 48000, CafExtent{5, 0, true}},
      {"sealed, one frame short", header(48000, true, 6), 88, 48000, std::nullopt},
      {"other rate", header(44100, false, 0), 100, 48000, std::nullopt},
      {"too short", header(48000, false, 0), 67, 48000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inspect(c.first, c.length, c.rate), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace dravenil::audio::recorded_caf
