#include "dravenil-mp3/codec/bands.h"

namespace dravenil::mp3::codec::bands {

namespace {

constexpr std::array<std::uint16_t, 23> long_44100 = {0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
                                                      74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};
constexpr std::array<std::uint16_t, 23> long_48000 = {0,  4,  8,   12,  16,  20,  24,  30,  36,  42,  50, 60,
                                                      72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576};
constexpr std::array<std::uint16_t, 14> short_44100 = {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192};
constexpr std::array<std::uint16_t, 14> short_48000 = {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192};

}  // namespace

const std::array<std::uint16_t, 23>& long_bounds(std::uint32_t sample_rate) {
  return sample_rate == 48000 ? long_48000 : long_44100;
}

const std::array<std::uint16_t, 14>& short_bounds(std::uint32_t sample_rate) {
  return sample_rate == 48000 ? short_48000 : short_44100;
}

}  // namespace dravenil::mp3::codec::bands
