#include "codec/encode/quantize/power.h"

#include <cmath>
#include <vector>

namespace dravenil::mp3::codec::encode::quantize::power {

namespace {
constexpr std::uint32_t table_size = 8207;
}

const std::array<double, 256>& sf_step_lut() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t k = 0; k < 256; ++k) t[k] = std::exp2(0.375 * double(k));
    return t;
  }();
  return table;
}

const std::array<double, 256>& sf_inv_lut() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t k = 0; k < 256; ++k) t[k] = std::exp2(-0.5 * double(k));
    return t;
  }();
  return table;
}

double requant_magnitude(std::uint32_t magnitude) {
  static const std::vector<double> table = [] {
    std::vector<double> t(table_size);
    for (std::uint32_t i = 0; i < table_size; ++i) t[i] = std::pow(double(i), 1.3333333333333333);
    return t;
  }();
  if (magnitude < table_size) return table[magnitude];
  return std::pow(double(magnitude), 1.3333333333333333);
}

}  // namespace dravenil::mp3::codec::encode::quantize::power
