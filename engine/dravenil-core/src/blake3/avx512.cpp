// BLAKE3 on sixteen inputs at once with AVX-512: lane i of each vector holds
// input i's word, so a round runs exactly as the scalar one, sixteen times
// over. Compiled with -mavx512f -mavx512vl (see kernel.h for why it includes
// nothing else).
#include "blake3/kernel.h"

#if defined(__x86_64__)

// g++ 12's AVX-512 intrinsics start their results from a self-initialised
// "undefined" vector, which -Wuninitialized reports at every call site.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace dravenil::core::blake3 {
namespace {

using V = __m512i;

[[gnu::always_inline]] inline V add(V a, V b) { return _mm512_add_epi32(a, b); }
[[gnu::always_inline]] inline V xor_(V a, V b) { return _mm512_xor_si512(a, b); }
[[gnu::always_inline]] inline V set1(std::uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }

// AVX-512 rotates in one instruction, so no rotation needs a byte shuffle
// or a pair of shifts.
[[gnu::always_inline]] inline void g(V& a, V& b, V& c, V& d, V x, V y) {
  a = add(add(a, b), x);
  d = _mm512_ror_epi32(xor_(d, a), 16);
  c = add(c, d);
  b = _mm512_ror_epi32(xor_(b, c), 12);
  a = add(add(a, b), y);
  d = _mm512_ror_epi32(xor_(d, a), 8);
  c = add(c, d);
  b = _mm512_ror_epi32(xor_(b, c), 7);
}

template <int R>
[[gnu::always_inline]] inline void round16(V v[16], const V m[16]) {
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

// Transposes the 4x4 blocks of words within each 128-bit quarter: word w of
// row j's quarter k goes to word j of row w's quarter k. Its own inverse.
[[gnu::always_inline]] inline void transpose_quarters(V& a, V& b, V& c, V& d) {
  const V ab01 = _mm512_unpacklo_epi32(a, b);
  const V ab23 = _mm512_unpackhi_epi32(a, b);
  const V cd01 = _mm512_unpacklo_epi32(c, d);
  const V cd23 = _mm512_unpackhi_epi32(c, d);
  a = _mm512_unpacklo_epi64(ab01, cd01);
  b = _mm512_unpackhi_epi64(ab01, cd01);
  c = _mm512_unpacklo_epi64(ab23, cd23);
  d = _mm512_unpackhi_epi64(ab23, cd23);
}

[[gnu::always_inline]] inline __m128i load128(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Message words of one block of each of the sixteen inputs, word-major.
// Loads of 16 bytes, inputs j, j + 4, j + 8 and j + 12 in the quarters of
// one vector, so the transpose stays within the quarters and no load splits
// a cache line of a buffer aligned to 16 bytes (as the allocator's are).
[[gnu::always_inline]] inline void load_messages(const std::uint8_t* const* inputs, std::size_t offset, V m[16]) {
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    V r[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const std::size_t at = offset + 16 * q;
      const __m256i low =
          _mm256_inserti128_si256(_mm256_castsi128_si256(load128(inputs[j] + at)), load128(inputs[j + 4] + at), 1);
      const __m256i high =
          _mm256_inserti128_si256(_mm256_castsi128_si256(load128(inputs[j + 8] + at)), load128(inputs[j + 12] + at), 1);
      r[j] = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
    }
    transpose_quarters(r[0], r[1], r[2], r[3]);
    for (int w = 0; w < 4; ++w) m[4 * q + w] = r[w];
  }
  // Chunks are hashed in runs of adjacent groups of sixteen, so the group
  // after this one starts 16 KiB on: fetching one of its blocks per lane
  // now has it all in cache when its turn comes. (For parents, whose inputs
  // are on the stack, the prefetch is wasted but harmless: it never faults.)
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i)
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(inputs[i]) + offset + 16 * chunk_len),
                 _MM_HINT_T0);
}

// Writes the chaining values of inputs 4k to 4k + 3 from quarter k of the
// transposed h (an immediate operand, hence the template).
template <int K>
[[gnu::always_inline]] inline void store_quarter(const V h[8], std::uint8_t* out) {
  for (int j = 0; j < 4; ++j) {
    std::uint8_t* cv = out + cv_len * (4 * K + j);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cv), _mm512_extracti32x4_epi32(h[j], K));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cv + 16), _mm512_extracti32x4_epi32(h[j + 4], K));
  }
}

void hash16(const std::uint8_t* const* inputs, std::size_t blocks, const std::uint32_t key[8], std::uint64_t counter,
            bool increment_counter, std::uint32_t flags, std::uint32_t flags_start, std::uint32_t flags_end,
            std::uint8_t* out) {
  V h[8];
  for (int i = 0; i < 8; ++i) h[i] = set1(key[i]);
  alignas(64) std::uint32_t low[16];
  alignas(64) std::uint32_t high[16];
  for (int lane = 0; lane < 16; ++lane) {
    const std::uint64_t c = counter + (increment_counter ? static_cast<std::uint64_t>(lane) : 0);
    low[lane] = static_cast<std::uint32_t>(c);
    high[lane] = static_cast<std::uint32_t>(c >> 32);
  }
  const V counter_low = _mm512_load_si512(low);
  const V counter_high = _mm512_load_si512(high);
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
    round16<0>(v, m);
    round16<1>(v, m);
    round16<2>(v, m);
    round16<3>(v, m);
    round16<4>(v, m);
    round16<5>(v, m);
    round16<6>(v, m);
    for (int i = 0; i < 8; ++i) h[i] = xor_(v[i], v[i + 8]);
  }
  // After the transpose, quarter k of h[j] holds words 0-3 of input
  // 4k + j's chaining value and quarter k of h[j + 4] its words 4-7.
  transpose_quarters(h[0], h[1], h[2], h[3]);
  transpose_quarters(h[4], h[5], h[6], h[7]);
  store_quarter<0>(h, out);
  store_quarter<1>(h, out);
  store_quarter<2>(h, out);
  store_quarter<3>(h, out);
}

}  // namespace

void hash_many_avx512(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                      const std::uint32_t key[8], std::uint64_t counter, bool increment_counter, std::uint32_t flags,
                      std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out) {
  while (count >= 16) {
    hash16(inputs, blocks, key, counter, increment_counter, flags, flags_start, flags_end, out);
    if (increment_counter) counter += 16;
    inputs += 16;
    count -= 16;
    out += 16 * cv_len;
  }
  hash_many_avx2(inputs, count, blocks, key, counter, increment_counter, flags, flags_start, flags_end, out);
}

}  // namespace dravenil::core::blake3

#endif
