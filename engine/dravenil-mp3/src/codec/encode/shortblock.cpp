#include "dravenil-mp3/codec/encode/shortblock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "codec/encode/quantize/power.h"
#include "dravenil-mp3/codec/bands.h"
#include "dravenil-mp3/codec/encode/bitstream.h"
#include "dravenil-mp3/codec/encode/huffman.h"
#include "dravenil-mp3/codec/encode/psychoacoustic.h"
#include "dravenil-mp3/codec/header.h"

namespace dravenil::mp3::codec::encode::shortblock {

namespace {

using quantize::max_magnitude;
using Scalefactors = std::array<std::array<std::uint8_t, 12>, 3>;  // [window][band]

// Bands 0..5 are written in slen1 (at most 4) bits, 6..11 in slen2 (at most 3).
std::uint8_t short_cap(unsigned band) { return band <= 5 ? 15 : 7; }

struct WindowSpan {
  std::size_t begin;
  std::size_t end;
};

WindowSpan window_span(const std::array<std::uint16_t, 14>& s, unsigned band, unsigned window) {
  const std::size_t width = s[band + 1] - s[band];
  const std::size_t begin = 3u * s[band] + window * width;
  return {std::min<std::size_t>(begin, 576), std::min<std::size_t>(begin + width, 576)};
}

quantize::Compress choose_short_compress(const Scalefactors& sf) {
  std::uint8_t m1 = 0;
  std::uint8_t m2 = 0;
  for (const auto& window : sf) {
    m1 = std::max(m1, *std::max_element(window.begin(), window.begin() + 6));
    m2 = std::max(m2, *std::max_element(window.begin() + 6, window.end()));
  }
  for (std::uint16_t index = 0; index < 16; ++index) {
    const auto [slen1, slen2] = bitstream::scalefactor_lengths(index);
    if (m1 < (1u << slen1) && m2 < (1u << slen2)) return {index, 18u * (slen1 + slen2)};
  }
  return {15, 126};
}

void quantize_all(quantize::Spectrum xr, const std::array<double, 576>& xr34, double step,
                  std::span<std::int32_t, 576> out) {
  for (std::size_t i = 0; i < 576; ++i) out[i] = quantize::quantize_line(step, xr34[i], xr[i]);
}

float window_noise(quantize::Spectrum xr, std::span<const std::int32_t, 576> values, double scale, WindowSpan span) {
  return quantize::span_noise(xr, values, scale, span.begin, span.end);
}

}  // namespace

std::array<float, 576> to_bitstream_order(std::span<const float, 576> lines, std::uint32_t sample_rate) {
  const auto& s = bands::short_bounds(sample_rate);
  std::array<float, 576> out{};
  for (unsigned k = 0; k < 13; ++k) {
    const unsigned width = s[k + 1] - s[k];
    for (unsigned w = 0; w < 3; ++w) {
      for (unsigned j = 0; j < width; ++j) out[3u * s[k] + w * width + j] = lines[3u * (s[k] + j) + w];
    }
  }
  return out;
}

quantize::QuantizedGranule quantize_short_slack(const header::FrameHeader& header, quantize::Spectrum xr,
                                                std::uint64_t budget, const psychoacoustic::PsyResult& psy,
                                                float psy_energy) {
  constexpr auto short_type = frame::BlockType::short_;
  std::array<double, 576> xr34;
  for (std::size_t i = 0; i < 576; ++i) xr34[i] = quantize::xr34_of(xr[i]);

  quantize::QuantizedGranule result;
  std::int32_t lo = 0;
  std::int32_t hi = 255;
  while (lo < hi) {
    const std::int32_t mid = (lo + hi) / 2;
    quantize_all(xr, xr34, quantize::gain_step(mid), result.values);
    const bool fits =
        !quantize::exceeds_limit(result.values) && huffman::select(header, result.values, short_type).bits <= budget;
    if (fits) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  const std::int32_t gain = lo;
  quantize_all(xr, xr34, quantize::gain_step(gain), result.values);
  frame::GranuleInfo info = huffman::select(header, result.values, short_type).info;

  float energy = 0;
  for (std::size_t i = 0; i < 576; ++i) energy += xr[i] * xr[i];
  float ratio = 1.0f;
  if (energy > 1e-20f && psy_energy > 1e-20f) ratio = energy / psy_energy;

  const std::uint32_t rate = header.sample_rate;
  const auto& s = bands::short_bounds(rate);
  const auto& b = bands::long_bounds(rate);
  std::array<float, 12> allowed;
  for (unsigned k = 0; k < 12; ++k) {
    constexpr float largest = std::numeric_limits<float>::max();
    float smallest = largest;
    for (unsigned j = 0; j < 21; ++j) {
      const float t = psy.thresholds[j];
      if (std::isnan(t)) continue;
      if (b[j] < 3u * s[k + 1] && b[j + 1] > 3u * s[k]) smallest = std::min(smallest, t);
    }
    if (smallest == largest) smallest = psy.thresholds[20];
    const float product = ratio * smallest;
    allowed[k] = std::isnan(product) ? 1e-20f : std::max(product, 1e-20f);
  }

  const double scale = quantize::gain_scale(gain);
  std::array<std::array<float, 12>, 3> noise;
  for (unsigned w = 0; w < 3; ++w) {
    for (unsigned k = 0; k < 12; ++k) noise[w][k] = window_noise(xr, result.values, scale, window_span(s, k, w));
  }

  const double global = quantize::gain_step(gain);
  const auto& steps = quantize::power::sf_step_lut();
  const auto& inverse = quantize::power::sf_inv_lut();
  Scalefactors sf{};
  quantize::Compress compress{};
  for (int accepted = 0; accepted < 36;) {
    int pick_w = -1;
    unsigned pick_k = 0;
    float best = -std::numeric_limits<float>::infinity();
    for (unsigned w = 0; w < 3; ++w) {
      for (unsigned k = 0; k < 12; ++k) {
        if (sf[w][k] >= short_cap(k)) continue;
        const float r = noise[w][k] / allowed[k];
        if (r > best) {
          best = r;
          pick_w = static_cast<int>(w);
          pick_k = k;
        }
      }
    }
    if (pick_w < 0) break;
    const auto w = static_cast<unsigned>(pick_w);
    Scalefactors raised = sf;
    raised[w][pick_k] += 1;
    const quantize::Compress next = choose_short_compress(raised);
    const WindowSpan span = window_span(s, pick_k, w);
    const auto requantize = [&](std::uint8_t factor) {
      for (std::size_t i = span.begin; i < span.end; ++i) {
        result.values[i] = quantize::quantize_line(global * steps[factor], xr34[i], xr[i]);
      }
    };
    requantize(raised[w][pick_k]);
    bool fits = !quantize::exceeds_limit(std::span(result.values).subspan(span.begin, span.end - span.begin));
    huffman::Selection selection;
    if (fits) {
      selection = huffman::select(header, result.values, short_type);
      fits = selection.bits + next.part2_bits <= budget;
    }
    if (!fits) {
      requantize(sf[w][pick_k]);
      break;
    }
    sf = raised;
    compress = next;
    info = selection.info;
    noise[w][pick_k] = window_noise(xr, result.values, scale * inverse[sf[w][pick_k]], span);
    ++accepted;
  }

  result.info = info;
  result.info.global_gain = static_cast<std::uint8_t>(gain);
  result.info.scalefac_compress = compress.index;
  for (unsigned k = 0; k < 12; ++k) {
    for (unsigned w = 0; w < 3; ++w) result.scalefactors[3 * k + w] = sf[w][k];
  }
  return result;
}

}  // namespace dravenil::mp3::codec::encode::shortblock
