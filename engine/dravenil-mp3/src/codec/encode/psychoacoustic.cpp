#include "dravenil-mp3/codec/encode/psychoacoustic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dravenil-mp3/codec/bands.h"
#include "dravenil-mp3/codec/encode/fft.h"

namespace dravenil::mp3::codec::encode::psychoacoustic {

namespace {

constexpr std::size_t block = 1024;
constexpr std::size_t bins = 513;  // 0 … Nyquist

// Half away from zero, as the band mapping asks (std::round does so).
std::size_t round_bin(float value) { return static_cast<std::size_t>(std::round(value)); }

}  // namespace

BandModel BandModel::make(std::uint32_t sample_rate) {
  const std::uint32_t rate = sample_rate == 48000 ? 48000 : 44100;
  const auto& sfb = bands::long_bounds(rate);
  BandModel model;
  std::array<float, 22> bark{};
  for (std::size_t i = 0; i < 22; ++i) {
    const float b = sfb[i];
    const float c = sfb[i + 1];
    // 8/9 maps the 576 spectral lines onto the 512 FFT bins.
    model.lo[i] = round_bin(b * 0.8888889f);
    model.hi[i] = std::min<std::size_t>(round_bin(c * 0.8888889f), bins);
    const float f = (b + c) * 0.5f * static_cast<float>(rate) / 1152.0f;
    bark[i] = 13.0f * std::atan(0.00076f * f) + 3.5f * std::atan((f / 7500.0f) * (f / 7500.0f));
    const float fk = std::max(f / 1000.0f, 0.01f);
    const float ath_db =
        3.64f * std::pow(fk, -0.8f) - 6.5f * std::exp(-0.6f * (fk - 3.3f) * (fk - 3.3f)) + 0.001f * fk * fk * fk * fk;
    model.ath[i] = std::pow(10.0f, ath_db / 10.0f);
  }
  for (std::size_t i = 0; i < 22; ++i) {
    for (std::size_t j = 0; j < 22; ++j) {
      const float d = bark[i] - bark[j] + 0.474f;
      model.spread[i][j] = std::pow(10.0f, (7.5f * d + 15.81f - 17.5f * std::sqrt(1.0f + d * d)) / 10.0f);
    }
  }
  return model;
}

const BandModel& BandModel::for_rate(std::uint32_t sample_rate) {
  static const BandModel at44 = make(44100);
  static const BandModel at48 = make(48000);
  return sample_rate == 48000 ? at48 : at44;
}

const std::array<float, 1024>& hann() {
  static const std::array<float, 1024> window = [] {
    std::array<float, 1024> w{};
    for (std::size_t k = 0; k < block; ++k) {
      w[k] = 0.5f * (1.0f - std::cos(static_cast<float>(k) * (2.0f * std::numbers::pi_v<float> / 1024.0f)));
    }
    return w;
  }();
  return window;
}

float smr_linear() {
  static const float value = std::pow(10.0f, -0.3f);
  return value;
}

PsyResult analyze(const float* samples, std::size_t count, std::uint32_t sample_rate) {
  const BandModel& model = BandModel::for_rate(sample_rate);
  const auto& sfb = bands::long_bounds(sample_rate == 48000 ? 48000 : 44100);
  const auto& window = hann();

  std::array<float, block> re{};
  std::array<float, block> im{};
  const std::size_t n = std::min(count, block);
  for (std::size_t k = 0; k < n; ++k) re[k] = samples[k] * window[k];
  fft::bit_reverse(re);
  fft::fft(re, im);

  std::array<float, 22> energy{};
  for (std::size_t i = 0; i < 22; ++i) {
    float sum = 0;
    for (std::size_t k = model.lo[i]; k < model.hi[i]; ++k) sum += re[k] * re[k] + im[k] * im[k];
    energy[i] = 1e-12f + sum;
  }
  float total = 0;
  for (const float e : energy) total += e;
  const float floor = std::max(total / 1024.0f, 1e-9f) * 0.001f;

  PsyResult result;
  result.energy = total;
  const float smr = smr_linear();
  for (std::size_t i = 0; i < 22; ++i) {
    float spread = 0;
    for (std::size_t j = 0; j < 22; ++j) spread += model.spread[i][j] * energy[j];
    result.thresholds[i] = std::min(std::max(smr * spread, model.ath[i] * floor), energy[i]);
  }
  float pe = 0;
  for (std::size_t i = 0; i < 22; ++i) {
    const float width = static_cast<float>(sfb[i + 1] - sfb[i]);
    pe += width * std::max(0.0f, std::log2(energy[i] / result.thresholds[i] + 1.0f));
  }
  result.pe = pe;
  return result;
}

bool detect_attack(const float* samples, std::size_t count) {
  const std::size_t m = std::min<std::size_t>(count, 576);
  const std::size_t length = m / 8;
  if (length == 0) return false;
  std::array<float, 8> energy{};
  for (std::size_t k = 0; k < 8; ++k) {
    float sum = 0;
    for (std::size_t i = k * length; i < (k + 1) * length; ++i) sum += samples[i] * samples[i];
    energy[k] = sum;
  }
  const float size = static_cast<float>(length);
  float reference = std::max(energy[0] / size, 1e-9f);
  for (std::size_t k = 1; k < 8; ++k) {
    const float mean = energy[k] / size;
    if (mean > 10.0f * reference) return true;
    reference = (2.0f * reference + mean) / 3.0f;
  }
  return false;
}

}  // namespace dravenil::mp3::codec::encode::psychoacoustic
