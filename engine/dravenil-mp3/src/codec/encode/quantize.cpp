#include "dravenil-mp3/codec/encode/quantize.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "codec/encode/quantize/power.h"
#include "dravenil-mp3/codec/bands.h"
#include "dravenil-mp3/codec/encode/bitstream.h"
#include "dravenil-mp3/codec/encode/huffman.h"
#include "dravenil-mp3/codec/encode/psychoacoustic.h"
#include "dravenil-mp3/codec/header.h"

namespace dravenil::mp3::codec::encode::quantize {

namespace {

// Bands 0..10 are written in slen1 (at most 4) bits, 11..20 in slen2 (at most 3).
std::uint8_t long_cap(unsigned band) { return band <= 10 ? 15 : 7; }

struct Span {
  std::size_t begin;
  std::size_t end;
};

Span band_span(const std::array<std::uint16_t, 23>& bounds, unsigned band) {
  return {bounds[band], std::min<std::size_t>(bounds[band + 1], 576)};
}

void quantize_band(Spectrum xr, Powers xr34, double step, Span span, std::span<std::int32_t, 576> out) {
  for (std::size_t i = span.begin; i < span.end; ++i) out[i] = quantize_line(step, xr34[i], xr[i]);
}

}  // namespace

double xr34_of(float xr) {
  const double magnitude = std::fabs(double(xr));
  return std::sqrt(std::sqrt(magnitude) * magnitude);
}

std::int32_t quantize_line(double step, double xr34, float xr) {
  double q = step * xr34 - 0.0946;
  if (q < 0) q = 0;
  if (q > 8206) q = 8206;
  const auto magnitude = static_cast<std::int32_t>(q + 0.5);
  return xr < 0 ? -magnitude : magnitude;
}

double gain_step(std::int32_t gain) { return std::exp2(double(gain - 210) * -0.25 * 0.75); }

double gain_scale(std::int32_t gain) { return std::exp2(double(gain - 210) / 4.0); }

bool exceeds_limit(std::span<const std::int32_t> values) {
  return std::any_of(values.begin(), values.end(),
                     [](std::int32_t v) { return v > max_magnitude || v < -max_magnitude; });
}

float span_noise(Spectrum xr, std::span<const std::int32_t, 576> values, double scale, std::size_t begin,
                 std::size_t end) {
  double noise = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const std::int32_t v = values[i];
    const double magnitude = power::requant_magnitude(static_cast<std::uint32_t>(v < 0 ? -std::int64_t{v} : v));
    const double difference = double(xr[i]) - (v < 0 ? -scale * magnitude : scale * magnitude);
    noise += difference * difference;
  }
  return static_cast<float>(noise);
}

void quantize_into(const header::FrameHeader& header, Spectrum xr, Powers xr34, std::int32_t gain,
                   const LongScalefactors& scalefactors, std::span<std::int32_t, 576> out) {
  const auto& bounds = bands::long_bounds(header.sample_rate);
  const auto& steps = power::sf_step_lut();
  const double global = gain_step(gain);
  for (unsigned band = 0; band < 22; ++band) {
    const std::uint8_t s = band < 21 ? scalefactors[band] : 0;
    quantize_band(xr, xr34, global * steps[s], band_span(bounds, band), out);
  }
}

std::array<float, 21> band_noise(const header::FrameHeader& header, Spectrum xr,
                                 std::span<const std::int32_t, 576> values, std::int32_t gain,
                                 const LongScalefactors& scalefactors) {
  std::array<float, 21> noise{};
  for (unsigned band = 0; band < 21; ++band) {
    noise[band] = band_noise_one(header, xr, values, gain, scalefactors[band], band);
  }
  return noise;
}

float band_noise_one(const header::FrameHeader& header, Spectrum xr, std::span<const std::int32_t, 576> values,
                     std::int32_t gain, std::uint8_t scalefactor, unsigned band) {
  const auto& bounds = bands::long_bounds(header.sample_rate);
  const double scale = gain_scale(gain) * power::sf_inv_lut()[scalefactor];
  const Span span = band_span(bounds, band);
  return span_noise(xr, values, scale, span.begin, span.end);
}

Compress choose_compress(const LongScalefactors& scalefactors) {
  const std::uint8_t m1 = *std::max_element(scalefactors.begin(), scalefactors.begin() + 11);
  const std::uint8_t m2 = *std::max_element(scalefactors.begin() + 11, scalefactors.end());
  for (std::uint16_t index = 0; index < 16; ++index) {
    const auto [slen1, slen2] = bitstream::scalefactor_lengths(index);
    if (m1 < (1u << slen1) && m2 < (1u << slen2)) {
      return {index, 11u * slen1 + 10u * slen2};
    }
  }
  return {15, 74};
}

QuantizedGranule loops(const header::FrameHeader& header, Spectrum xr, const psychoacoustic::PsyResult& psy,
                       std::uint64_t budget, frame::BlockType block_type) {
  std::array<double, 576> xr34;
  float energy = 0;
  for (std::size_t i = 0; i < 576; ++i) {
    xr34[i] = xr34_of(xr[i]);
    energy += xr[i] * xr[i];
  }

  QuantizedGranule result;
  LongScalefactors scalefactors{};
  std::array<std::int32_t, 576> candidate;
  frame::GranuleInfo info;
  bool found = false;
  std::int32_t lo = 0;
  std::int32_t hi = 255;
  while (lo < hi) {
    const std::int32_t mid = (lo + hi) / 2;
    quantize_into(header, xr, xr34, mid, scalefactors, candidate);
    bool fits = !exceeds_limit(candidate);
    huffman::Selection selection;
    if (fits) {
      selection = huffman::select(header, candidate, block_type);
      fits = selection.bits <= budget;
    }
    if (!fits) {
      lo = mid + 1;
    } else {
      hi = mid;
      result.values = candidate;
      info = selection.info;
      found = true;
    }
  }
  if (!found) {
    // Even the coarsest gain is over budget: it is used as it is.
    quantize_into(header, xr, xr34, lo, scalefactors, result.values);
    info = huffman::select(header, result.values, block_type).info;
  }
  const std::int32_t gain = lo;

  float ratio = 1.0f;
  if (energy > 1e-20f && psy.energy > 1e-20f) ratio = energy / psy.energy;
  std::array<float, 21> allowed;
  for (unsigned band = 0; band < 21; ++band) {
    const float product = ratio * psy.thresholds[band];
    allowed[band] = std::isnan(product) ? 1e-20f : std::max(product, 1e-20f);
  }
  std::array<float, 21> noise = band_noise(header, xr, result.values, gain, scalefactors);

  const auto& bounds = bands::long_bounds(header.sample_rate);
  const auto& steps = power::sf_step_lut();
  const double global = gain_step(gain);
  Compress compress{};
  for (int accepted = 0; accepted < 24;) {
    int pick = -1;
    float best = -std::numeric_limits<float>::infinity();
    for (unsigned band = 0; band < 21; ++band) {
      if (scalefactors[band] >= long_cap(band)) continue;
      const float r = noise[band] / allowed[band];
      if (r > best) {
        best = r;
        pick = static_cast<int>(band);
      }
    }
    if (pick < 0) break;
    const auto band = static_cast<unsigned>(pick);
    LongScalefactors raised = scalefactors;
    raised[band] += 1;
    const Compress next = choose_compress(raised);
    const Span span = band_span(bounds, band);
    quantize_band(xr, xr34, global * steps[raised[band]], span, result.values);
    bool fits = !exceeds_limit(std::span(result.values).subspan(span.begin, span.end - span.begin));
    huffman::Selection selection;
    if (fits) {
      selection = huffman::select(header, result.values, block_type);
      fits = selection.bits + next.part2_bits <= budget;
    }
    if (!fits) {
      quantize_band(xr, xr34, global * steps[scalefactors[band]], span, result.values);
      break;
    }
    scalefactors = raised;
    compress = next;
    info = selection.info;
    noise[band] = band_noise_one(header, xr, result.values, gain, raised[band], band);
    ++accepted;
  }

  result.info = info;
  result.info.global_gain = static_cast<std::uint8_t>(gain);
  result.info.scalefac_compress = compress.index;
  std::copy(scalefactors.begin(), scalefactors.end(), result.scalefactors.begin());
  return result;
}

}  // namespace dravenil::mp3::codec::encode::quantize
