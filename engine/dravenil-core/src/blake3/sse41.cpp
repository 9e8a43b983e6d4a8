// BLAKE3 on four inputs at once with SSE4.1: lane i of each vector holds
// input i's word, so a round runs exactly as the scalar one, four times over.
// Compiled with -msse4.1 (see kernel.h for why it includes nothing else).
#include "blake3/kernel.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace dravenil::core::blake3 {
namespace {

using V = __m128i;

[[gnu::always_inline]] inline V add(V a, V b) { return _mm_add_epi32(a, b); }
[[gnu::always_inline]] inline V xor_(V a, V b) { return _mm_xor_si128(a, b); }
[[gnu::always_inline]] inline V set1(std::uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }

[[gnu::always_inline]] inline V rot16(V x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2));
}
[[gnu::always_inline]] inline V rot12(V x) { return _mm_or_si128(_mm_srli_epi32(x, 12), _mm_slli_epi32(x, 20)); }
[[gnu::always_inline]] inline V rot8(V x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1));
}
[[gnu::always_inline]] inline V rot7(V x) { return _mm_or_si128(_mm_srli_epi32(x, 7), _mm_slli_epi32(x, 25)); }

[[gnu::always_inline]] inline void g(V& a, V& b, V& c, V& d, V x, V y) {
  a = add(add(a, b), x);
  d = rot16(xor_(d, a));
  c = add(c, d);
  b = rot12(xor_(b, c));
  a = add(add(a, b), y);
  d = rot8(xor_(d, a));
  c = add(c, d);
  b = rot7(xor_(b, c));
}

template <int R>
[[gnu::always_inline]] inline void round4(V v[16], const V m[16]) {
  constexpr const std::uint8_t* s = schedule[R];
  g(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
  g(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
  g(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
  g(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
  g(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
  g(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
  g(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
  g(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
}

// Turns four rows (one per input) of four words into four columns (one per
// word), and back: the transpose is its own inverse.
[[gnu::always_inline]] inline void transpose4(V& a, V& b, V& c, V& d) {
  const V ab01 = _mm_unpacklo_epi32(a, b);
  const V ab23 = _mm_unpackhi_epi32(a, b);
  const V cd01 = _mm_unpacklo_epi32(c, d);
  const V cd23 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab01, cd01);
  b = _mm_unpackhi_epi64(ab01, cd01);
  c = _mm_unpacklo_epi64(ab23, cd23);
  d = _mm_unpackhi_epi64(ab23, cd23);
}

[[gnu::always_inline]] inline V load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }

// Message words of one block of each of the four inputs, word-major.
[[gnu::always_inline]] inline void load_messages(const std::uint8_t* const* inputs, std::size_t offset, V m[16]) {
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i < 4; ++i) m[4 * q + i] = load(inputs[i] + offset + 16 * q);
    transpose4(m[4 * q], m[4 * q + 1], m[4 * q + 2], m[4 * q + 3]);
  }
}

void hash4(const std::uint8_t* const* inputs, std::size_t blocks, const std::uint32_t key[8], std::uint64_t counter,
           bool increment_counter, std::uint32_t flags, std::uint32_t flags_start, std::uint32_t flags_end,
           std::uint8_t* out) {
  V h[8];
  for (int i = 0; i < 8; ++i) h[i] = set1(key[i]);
  std::uint64_t c[4];
  for (int i = 0; i < 4; ++i) c[i] = counter + (increment_counter ? static_cast<std::uint64_t>(i) : 0);
  const V counter_low =
      _mm_set_epi32(static_cast<int>(c[3]), static_cast<int>(c[2]), static_cast<int>(c[1]), static_cast<int>(c[0]));
  const V counter_high = _mm_set_epi32(static_cast<int>(c[3] >> 32), static_cast<int>(c[2] >> 32),
                                       static_cast<int>(c[1] >> 32), static_cast<int>(c[0] >> 32));
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint32_t block_flags = flags;
    if (b == 0) block_flags |= flags_start;
    if (b + 1 == blocks) block_flags |= flags_end;
    V m[16];
    load_messages(inputs, b * block_len, m);
    V v[16] = {h[0],
               h[1],
               h[2],
               h[3],
               h[4],
               h[5],
               h[6],
               h[7],
               set1(iv[0]),
               set1(iv[1]),
               set1(iv[2]),
               set1(iv[3]),
               counter_low,
               counter_high,
               set1(block_len),
               set1(block_flags)};
    round4<0>(v, m);
    round4<1>(v, m);
    round4<2>(v, m);
    round4<3>(v, m);
    round4<4>(v, m);
    round4<5>(v, m);
    round4<6>(v, m);
    for (int i = 0; i < 8; ++i) h[i] = xor_(v[i], v[i + 8]);
  }
  transpose4(h[0], h[1], h[2], h[3]);
  transpose4(h[4], h[5], h[6], h[7]);
  for (int i = 0; i < 4; ++i) {
    _mm_storeu_si128(reinterpret_cast<V*>(out + cv_len * i), h[i]);
    _mm_storeu_si128(reinterpret_cast<V*>(out + cv_len * i + 16), h[i + 4]);
  }
}

}  // namespace

void hash_many_sse41(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                     const std::uint32_t key[8], std::uint64_t counter, bool increment_counter, std::uint32_t flags,
                     std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out) {
  while (count >= 4) {
    hash4(inputs, blocks, key, counter, increment_counter, flags, flags_start, flags_end, out);
    if (increment_counter) counter += 4;
    inputs += 4;
    count -= 4;
    out += 4 * cv_len;
  }
  hash_many_portable(inputs, count, blocks, key, counter, increment_counter, flags, flags_start, flags_end, out);
}

}  // namespace dravenil::core::blake3

#endif
