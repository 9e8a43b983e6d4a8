#pragma once

// Hand-built container bytes for the header readers' tests: RIFF-style chunks
// (little-endian sizes) for RF64 and IFF chunks (big-endian sizes) for AIFF.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dravenil::audio::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put_le(Bytes& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_be(Bytes& out, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Byte by byte: GCC 12 warns falsely about range inserts into small vectors.
inline void put_id(Bytes& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}
inline void append(Bytes& out, const Bytes& more) {
  for (std::uint8_t b : more) out.push_back(b);
}

// A RIFF chunk; `size` overrides the written size; the pad byte follows an odd body.
inline Bytes riff_chunk(const char* id, const Bytes& body, std::int64_t size = -1, bool pad = true) {
  Bytes out;
  put_id(out, id);
  put_le(out, size < 0 ? body.size() : static_cast<std::uint64_t>(size), 4);
  append(out, body);
  if (pad && body.size() % 2 == 1) out.push_back(0);
  return out;
}

inline Bytes ds64_body(std::uint64_t riff, std::uint64_t data, std::size_t size = 28) {
  Bytes b;
  put_le(b, riff, 8);
  put_le(b, data, 8);
  put_le(b, 0, 8);  // sample count
  put_le(b, 0, 4);  // table length
  b.resize(size, 0);
  return b;
}

inline Bytes fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                      std::uint16_t block_align) {
  Bytes b;
  put_le(b, tag, 2);
  put_le(b, channels, 2);
  put_le(b, rate, 4);
  put_le(b, static_cast<std::uint64_t>(rate) * block_align, 4);
  put_le(b, block_align, 2);
  put_le(b, bits, 2);
  return b;
}

// An extensible fmt body (40 bytes) with the given sub-format tag.
inline Bytes fmt_extensible(std::uint16_t sub_tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes b = fmt_body(0xFFFE, channels, rate, bits, static_cast<std::uint16_t>(channels * bits / 8));
  put_le(b, 22, 2);    // extension size
  put_le(b, bits, 2);  // valid bits
  put_le(b, 0, 4);     // channel mask
  put_le(b, sub_tag, 2);
  const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  b.insert(b.end(), tail, tail + 14);
  return b;
}

// "RF64" or "BW64", the 32-bit RIFF size (0xFFFFFFFF when the ds64 holds it),
// "WAVE" and the chunks; `riff64`/`data64` fill the ds64 chunk when it is the
// first of `chunks` (callers build it with ds64_body).
inline Bytes rf64_file(const Bytes& chunks, const char* magic = "RF64", std::uint32_t riff32 = 0xFFFFFFFF,
                       const char* form = "WAVE") {
  Bytes out;
  put_id(out, magic);
  put_le(out, riff32, 4);
  put_id(out, form);
  append(out, chunks);
  return out;
}

// A well-formed RF64 file of 16-bit samples: ds64 first, fmt, data.
inline Bytes simple_rf64(std::uint16_t channels, std::uint32_t rate, const Bytes& samples, const char* magic = "RF64") {
  const Bytes fmt = riff_chunk("fmt ", fmt_body(1, channels, rate, 16, static_cast<std::uint16_t>(2 * channels)));
  const Bytes data = riff_chunk("data", samples, 0xFFFFFFFF);
  const std::uint64_t total = 12 + 36 + fmt.size() + data.size();
  Bytes chunks = riff_chunk("ds64", ds64_body(total - 8, samples.size()));
  append(chunks, fmt);
  append(chunks, data);
  return rf64_file(chunks, magic);
}

// 80-bit IEEE extended float, as AIFF stores its sample rate.
inline void put_extended(Bytes& out, double value) {
  int exponent = 0;
  const double mantissa = std::frexp(value, &exponent);  // value = m × 2^e, m in [0.5, 1)
  put_be(out, static_cast<std::uint64_t>(exponent - 1 + 16383), 2);
  put_be(out, static_cast<std::uint64_t>(std::ldexp(mantissa, 64)), 8);
}

inline Bytes iff_chunk(const char* id, const Bytes& body) {
  Bytes out;
  put_id(out, id);
  put_be(out, body.size(), 4);
  append(out, body);
  if (body.size() % 2 == 1) out.push_back(0);
  return out;
}

struct AiffSpec {
  bool aifc = false;
  std::string compression = "NONE";  // AIFC only
  std::int16_t channels = 1;
  std::uint32_t declared_frames = 0;
  std::int16_t bits = 16;
  double rate = 44100;
  Bytes sound;  // the SSND sound data
};

inline Bytes aiff_file(const AiffSpec& spec) {
  Bytes comm;
  put_be(comm, static_cast<std::uint16_t>(spec.channels), 2);
  put_be(comm, spec.declared_frames, 4);
  put_be(comm, static_cast<std::uint16_t>(spec.bits), 2);
  put_extended(comm, spec.rate);
  if (spec.aifc) {
    put_id(comm, spec.compression.c_str());
    comm.push_back(0);  // empty Pascal string: the compression name
    comm.push_back(0);
  }
  Bytes chunks;
  if (spec.aifc) {
    Bytes fver;
    put_be(fver, 0xA2805140, 4);
    append(chunks, iff_chunk("FVER", fver));
  }
  append(chunks, iff_chunk("COMM", comm));
  Bytes ssnd;
  put_be(ssnd, 0, 4);  // offset
  put_be(ssnd, 0, 4);  // block size
  append(ssnd, spec.sound);
  append(chunks, iff_chunk("SSND", ssnd));
  Bytes out;
  put_id(out, "FORM");
  put_be(out, 4 + chunks.size(), 4);
  put_id(out, spec.aifc ? "AIFC" : "AIFF");
  append(out, chunks);
  return out;
}

}  // namespace dravenil::audio::testing
