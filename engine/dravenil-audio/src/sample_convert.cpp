#include "sample_convert.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dravenil::audio::detail {

namespace {

template <class T>
T load(const std::uint8_t* base, std::size_t index) {
  T value;
  std::memcpy(&value, base + index * sizeof(T), sizeof(T));
  return value;
}

float scrub(float v) { return std::isfinite(v) ? v : 0.0f; }

template <class T, class Convert>
void gather(const AVFrame& frame, std::size_t channels, bool planar, float* out, Convert convert) {
  const std::size_t n = static_cast<std::size_t>(frame.nb_samples);
  if (planar) {
    for (std::size_t c = 0; c < channels; ++c) {
      const std::uint8_t* plane = frame.extended_data[c];
      for (std::size_t i = 0; i < n; ++i) out[i * channels + c] = convert(load<T>(plane, i));
    }
  } else {
    const std::uint8_t* data = frame.extended_data[0];
    for (std::size_t i = 0; i < n * channels; ++i) out[i] = convert(load<T>(data, i));
  }
}

}  // namespace

bool to_interleaved(const AVFrame& frame, std::size_t channels, std::vector<float>& out) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  out.resize(static_cast<std::size_t>(frame.nb_samples) * channels);
  float* dst = out.data();
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      gather<std::uint8_t>(frame, channels, planar, dst,
                           [](std::uint8_t v) { return (static_cast<float>(v) - 128.0f) * (1.0f / 128.0f); });
      return true;
    case AV_SAMPLE_FMT_S16:
      gather<std::int16_t>(frame, channels, planar, dst,
                           [](std::int16_t v) { return static_cast<float>(v) * (1.0f / 32768.0f); });
      return true;
    case AV_SAMPLE_FMT_S32:
      gather<std::int32_t>(frame, channels, planar, dst, [](std::int32_t v) {
        return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
      });
      return true;
    case AV_SAMPLE_FMT_S64:
      gather<std::int64_t>(frame, channels, planar, dst, [](std::int64_t v) {
        return static_cast<float>(static_cast<double>(v) * (1.0 / 9223372036854775808.0));
      });
      return true;
    case AV_SAMPLE_FMT_FLT:
      gather<float>(frame, channels, planar, dst, scrub);
      return true;
    case AV_SAMPLE_FMT_DBL:
      gather<double>(frame, channels, planar, dst, [](double v) { return scrub(static_cast<float>(v)); });
      return true;
    default:
      return false;
  }
}

}  // namespace dravenil::audio::detail
