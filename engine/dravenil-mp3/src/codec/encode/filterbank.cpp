#include "dravenil-mp3/codec/encode/filterbank.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace dravenil::mp3::codec::encode::filterbank {

namespace {

// D[0 … 256] of the synthesis window (ISO/IEC 11172-3 Table B.3) in units of
// 1/65536, which the table's nine-decimal values are exact multiples of. The
// rest follows by symmetry: D[512 − i] = −D[i], except that the sign is kept
// where i is a multiple of 64.
constexpr std::int32_t window_half[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,     -4,
    -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,    -16,    -17,
    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,    -53,    -58,    -63,
    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,
    -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   213,    218,    222,    225,    227,    228,
    228,    227,    224,    221,    215,    208,    200,    189,    177,    163,    146,    127,    106,    83,
    57,     29,     -2,     -36,    -72,    -111,   -153,   -197,   -244,   -294,   -347,   -401,   -459,   -519,
    -581,   -645,   -711,   -779,   -848,   -919,   -991,   -1064,  -1137,  -1210,  -1283,  -1356,  -1428,  -1498,
    -1567,  -1634,  -1698,  -1759,  -1817,  -1870,  -1919,  -1962,  -2001,  -2032,  -2057,  -2075,  -2085,  -2087,
    -2080,  -2063,  2037,   2000,   1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,
    794,    605,    402,    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,
    -3004,  -3351,  -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
    -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  6574,   5959,   5288,   4561,
    3776,   2935,   2037,   1082,   70,     -998,   -2122,  -3300,  -4533,  -5818,  -7154,  -8540,  -9975,  -11455,
    -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838,
    -61289, -62684, -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908,
    -74313, -74630, -74856, -74992, 75038,
};

}  // namespace

const std::array<float, 512>& window() {
  static const std::array<float, 512> table = [] {
    std::array<float, 512> c{};
    for (std::size_t i = 0; i <= 256; ++i) {
      const double d = window_half[i] / 65536.0;
      c[i] = static_cast<float>(d / 32.0);
      if (i != 0) c[512 - i] = static_cast<float>((i % 64 == 0 ? d : -d) / 32.0);
    }
    return c;
  }();
  return table;
}

const std::array<std::array<float, 64>, 32>& matrix() {
  static const std::array<std::array<float, 64>, 32> table = [] {
    std::array<std::array<float, 64>, 32> m{};
    for (std::size_t k = 0; k < 32; ++k) {
      for (std::size_t i = 0; i < 64; ++i) {
        const double phase = double(2 * k + 1) * (double(i) - 16.0) * std::numbers::pi / 64.0;
        m[k][i] = static_cast<float>(std::cos(phase));
      }
    }
    return m;
  }();
  return table;
}

Subbands analyze(std::span<const float> input, History& history) {
  Subbands out{};
  if (input.size() < 576) return out;
  const auto& c = window();
  const auto& m = matrix();

  // The history and the new samples in time order: X[i] of a slot whose
  // newest sample sits at t is timeline[t − i], so nothing is shifted.
  std::array<float, 512 + 576> timeline;
  for (std::size_t i = 0; i < 512; ++i) timeline[i] = history[511 - i];
  for (std::size_t i = 0; i < 576; ++i) timeline[512 + i] = input[i];

  for (std::size_t slot = 0; slot < 18; ++slot) {
    const float* newest = &timeline[512 + 32 * slot + 31];
    std::array<float, 64> y{};
    for (std::size_t i = 0; i < 64; ++i) {
      float sum = 0;
      for (std::size_t j = 0; j < 8; ++j) {
        const std::size_t at = i + 64 * j;
        sum += c[at] * *(newest - at);
      }
      y[i] = sum;
    }
    for (std::size_t k = 0; k < 32; ++k) {
      float s = 0;
      for (std::size_t i = 0; i < 64; ++i) s += m[k][i] * y[i];
      out[18 * k + slot] = s;
    }
  }
  for (std::size_t i = 0; i < 512; ++i) history[i] = timeline[512 + 575 - i];
  return out;
}

}  // namespace dravenil::mp3::codec::encode::filterbank
