#include "dravenil-mp3/codec/encode/mdct.h"

#include <cmath>
#include <numbers>

namespace dravenil::mp3::codec::encode::mdct {

namespace {

constexpr double pi = std::numbers::pi;

float sine_at(double scale, double i) { return static_cast<float>(std::sin(pi / scale * (i + 0.5))); }

Kernels build_kernels() {
  Kernels k;
  auto& normal = k.windows[0];
  auto& start = k.windows[1];
  auto& stop = k.windows[3];
  for (std::size_t i = 0; i < 36; ++i) normal[i] = sine_at(36, double(i));
  for (std::size_t i = 0; i < 36; ++i) {
    if (i < 18) {
      start[i] = normal[i];
    } else if (i < 24) {
      start[i] = 1.0f;
    } else if (i < 30) {
      start[i] = sine_at(12, double(i - 18));
    } else {
      start[i] = 0.0f;
    }
    if (i < 6) {
      stop[i] = 0.0f;
    } else if (i < 12) {
      stop[i] = sine_at(12, double(i - 6));
    } else if (i < 18) {
      stop[i] = 1.0f;
    } else {
      stop[i] = normal[i];
    }
  }
  for (std::size_t i = 0; i < 36; ++i) {
    for (std::size_t j = 0; j < 18; ++j) {
      k.long_kernel[i][j] = static_cast<float>(std::cos(pi / 72.0 * double((2 * i + 19) * (2 * j + 1))));
    }
  }
  for (std::size_t i = 0; i < 12; ++i) {
    for (std::size_t j = 0; j < 6; ++j) {
      k.short_kernel[i][j] = static_cast<float>(std::cos(pi / 24.0 * double((2 * i + 7) * (2 * j + 1))));
    }
    k.short_window[i] = sine_at(12, double(i));
  }
  return k;
}

}  // namespace

const Kernels& kernels() {
  static const Kernels table = build_kernels();
  return table;
}

Lines forward(const std::array<float, 576>& subbands, frame::BlockType block_type, Overlap& overlap) {
  const Kernels& k = kernels();
  Lines out{};
  for (std::size_t sb = 0; sb < 32; ++sb) {
    std::array<float, 36> x;
    for (std::size_t i = 0; i < 18; ++i) {
      x[i] = overlap[18 * sb + i];
      // Odd subbands are spectrally inverted; negating every odd sample undoes it.
      const float v = subbands[18 * sb + i];
      x[18 + i] = (sb % 2 == 1 && i % 2 == 1) ? -v : v;
    }
    if (block_type == frame::BlockType::short_) {
      for (std::size_t w = 0; w < 3; ++w) {
        std::array<float, 12> z;
        for (std::size_t i = 0; i < 12; ++i) z[i] = x[6 + 6 * w + i] * k.short_window[i];
        for (std::size_t j = 0; j < 6; ++j) {
          float sum = 0;
          for (std::size_t i = 0; i < 12; ++i) sum += z[i] * k.short_kernel[i][j];
          out[18 * sb + 3 * j + w] = sum / 3.0f;
        }
      }
    } else {
      const auto& window = k.windows[static_cast<std::size_t>(block_type)];
      std::array<float, 36> z;
      for (std::size_t i = 0; i < 36; ++i) z[i] = x[i] * window[i];
      for (std::size_t j = 0; j < 18; ++j) {
        float sum = 0;
        for (std::size_t i = 0; i < 36; ++i) sum += z[i] * k.long_kernel[i][j];
        out[18 * sb + j] = sum / 9.0f;
      }
    }
    for (std::size_t i = 0; i < 18; ++i) overlap[18 * sb + i] = x[18 + i];
  }
  return out;
}

}  // namespace dravenil::mp3::codec::encode::mdct
