// BLAKE3 on eight inputs at once with AVX2: lane i of each vector holds input
// i's word, so a round runs exactly as the scalar one, eight times over.
// Compiled with -mavx2 (see kernel.h for why it includes nothing else).
#include "blake3/kernel.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace dravenil::core::blake3 {
namespace {

using V = __m256i;

[[gnu::always_inline]] inline V set1(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }

// The seven rounds of a block are one piece of inline assembly. Compiled from
// intrinsics, g++ keeps the two byte-shuffle masks in registers and spills
// state words in the middle of their dependency chains (a store and a reload
// on the critical path), which cost a fifth of the throughput or more. Here
// fifteen state vectors stay in registers throughout and message words are
// memory operands; v8 lives in its slot of the state array and comes into
// ymm8 only between its update and its last use in each half round, which
// leaves ymm8 free for a shuffle mask or a rotation's spare bits the rest of
// the time. Each step runs on the four columns (or diagonals) side by side,
// the quartet holding v8 first.
// clang-format off
#define B3_ADD_MSG(a, x) "vpaddd " #x "*32(%[m]), %%ymm" #a ", %%ymm" #a "\n\t"
#define B3_ADD(dst, src) "vpaddd %%ymm" #src ", %%ymm" #dst ", %%ymm" #dst "\n\t"
#define B3_XOR(dst, src) "vpxor %%ymm" #src ", %%ymm" #dst ", %%ymm" #dst "\n\t"
#define B3_MASK(offset) "vmovdqa " #offset "(%[k]), %%ymm8\n\t"
#define B3_SHUFFLE(dst) "vpshufb %%ymm8, %%ymm" #dst ", %%ymm" #dst "\n\t"
#define B3_ROTR(dst, n)                                     \
  "vpsrld $" #n ", %%ymm" #dst ", %%ymm8\n\t"               \
  "vpslld $(32 - " #n "), %%ymm" #dst ", %%ymm" #dst "\n\t" \
  "vpor %%ymm8, %%ymm" #dst ", %%ymm" #dst "\n\t"
#define B3_ADD_V8(d) "vpaddd 8*32(%[v]), %%ymm" #d ", %%ymm8\n\t"
#define B3_PARK_V8 "vmovdqa %%ymm8, 8*32(%[v])\n\t"
#define B3_LOAD(i) "vmovdqa " #i "*32(%[v]), %%ymm" #i "\n\t"
#define B3_STORE(i) "vmovdqa %%ymm" #i ", " #i "*32(%[v])\n\t"

// Half a round on quartets (a_i, b_i, c_i, d_i), c0 being v8, with message
// words x_i and y_i.
#define B3_HALF_ROUND(a0, a1, a2, a3, b0, b1, b2, b3, c1, c2, c3, d0, d1, d2, d3, x0, x1, x2, x3, y0, y1, y2, y3) \
  B3_ADD_MSG(a0, x0) B3_ADD_MSG(a1, x1) B3_ADD_MSG(a2, x2) B3_ADD_MSG(a3, x3)                                    \
  B3_ADD(a0, b0) B3_ADD(a1, b1) B3_ADD(a2, b2) B3_ADD(a3, b3)                                                    \
  B3_XOR(d0, a0) B3_XOR(d1, a1) B3_XOR(d2, a2) B3_XOR(d3, a3)                                                    \
  B3_MASK(0) B3_SHUFFLE(d0) B3_SHUFFLE(d1) B3_SHUFFLE(d2) B3_SHUFFLE(d3)                                         \
  B3_ADD_V8(d0) B3_ADD(c1, d1) B3_ADD(c2, d2) B3_ADD(c3, d3)                                                     \
  B3_XOR(b0, 8) B3_XOR(b1, c1) B3_XOR(b2, c2) B3_XOR(b3, c3)                                                     \
  B3_PARK_V8 B3_ROTR(b0, 12) B3_ROTR(b1, 12) B3_ROTR(b2, 12) B3_ROTR(b3, 12)                                     \
  B3_ADD_MSG(a0, y0) B3_ADD_MSG(a1, y1) B3_ADD_MSG(a2, y2) B3_ADD_MSG(a3, y3)                                    \
  B3_ADD(a0, b0) B3_ADD(a1, b1) B3_ADD(a2, b2) B3_ADD(a3, b3)                                                    \
  B3_XOR(d0, a0) B3_XOR(d1, a1) B3_XOR(d2, a2) B3_XOR(d3, a3)                                                    \
  B3_MASK(32) B3_SHUFFLE(d0) B3_SHUFFLE(d1) B3_SHUFFLE(d2) B3_SHUFFLE(d3)                                        \
  B3_ADD_V8(d0) B3_ADD(c1, d1) B3_ADD(c2, d2) B3_ADD(c3, d3)                                                     \
  B3_XOR(b0, 8) B3_XOR(b1, c1) B3_XOR(b2, c2) B3_XOR(b3, c3)                                                     \
  B3_PARK_V8 B3_ROTR(b0, 7) B3_ROTR(b1, 7) B3_ROTR(b2, 7) B3_ROTR(b3, 7)

// Columns (v0, v4, v8, v12) ... (v3, v7, v11, v15), then diagonals, taken
// from (v2, v7, v8, v13) round to (v1, v6, v11, v12).
#define B3_ROUND_(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15)                 \
  B3_HALF_ROUND(0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, s0, s2, s4, s6, s1, s3, s5, s7)       \
  B3_HALF_ROUND(2, 3, 0, 1, 7, 4, 5, 6, 9, 10, 11, 13, 14, 15, 12, s12, s14, s8, s10, s13, s15, s9, s11)
#define B3_ROUND(row) B3_ROUND_(row)

// Into the registers: the chaining value, the counter, length and flags, and
// the IV words, v8 going straight to its slot.
#define B3_START                                                                                         \
  B3_LOAD(0) B3_LOAD(1) B3_LOAD(2) B3_LOAD(3) B3_LOAD(4) B3_LOAD(5) B3_LOAD(6) B3_LOAD(7)                 \
  B3_LOAD(12) B3_LOAD(13) B3_LOAD(14) B3_LOAD(15)                                                        \
  "vmovdqa 64(%[k]), %%ymm8\n\t" "vmovdqa 96(%[k]), %%ymm9\n\t"                                          \
  "vmovdqa 128(%[k]), %%ymm10\n\t" "vmovdqa 160(%[k]), %%ymm11\n\t"                                      \
  B3_PARK_V8

// The new chaining value, v[i] ^ v[i + 8], back to the first eight slots.
#define B3_FINISH                                                                                        \
  "vpxor 8*32(%[v]), %%ymm0, %%ymm0\n\t"                                                                  \
  B3_XOR(1, 9) B3_XOR(2, 10) B3_XOR(3, 11) B3_XOR(4, 12) B3_XOR(5, 13) B3_XOR(6, 14) B3_XOR(7, 15)        \
  B3_STORE(0) B3_STORE(1) B3_STORE(2) B3_STORE(3) B3_STORE(4) B3_STORE(5) B3_STORE(6) B3_STORE(7)
// clang-format on

// The message schedule again, as literals for the assembly text.
#define B3_ROW0 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
#define B3_ROW1 2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8
#define B3_ROW2 3, 4, 10, 12, 13, 2, 7, 14, 6, 5, 9, 0, 11, 15, 8, 1
#define B3_ROW3 10, 7, 12, 9, 14, 3, 13, 15, 4, 0, 11, 2, 5, 8, 1, 6
#define B3_ROW4 12, 13, 9, 11, 15, 10, 14, 8, 7, 2, 5, 3, 0, 1, 6, 4
#define B3_ROW5 9, 14, 11, 5, 8, 12, 15, 1, 13, 3, 0, 10, 2, 6, 4, 7
#define B3_ROW6 11, 15, 5, 0, 1, 9, 8, 6, 14, 10, 2, 12, 3, 4, 7, 13

constexpr std::uint8_t literal_schedule[7][16] = {{B3_ROW0}, {B3_ROW1}, {B3_ROW2}, {B3_ROW3},
                                                  {B3_ROW4}, {B3_ROW5}, {B3_ROW6}};
constexpr bool literal_schedule_matches() {
  for (int r = 0; r < 7; ++r)
    for (int i = 0; i < 16; ++i)
      if (literal_schedule[r][i] != schedule[r][i]) return false;
  return true;
}
static_assert(literal_schedule_matches());

// Constants of the rounds: byte shuffles that rotate each 32-bit word right
// by 16 and by 8, then the first four words of the IV, each in every lane.
constexpr auto round_constants = [] {
  constexpr std::uint8_t rot16[16] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};
  constexpr std::uint8_t rot8[16] = {1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12};
  struct {
    alignas(32) std::uint8_t rotations[64];
    alignas(32) std::uint32_t iv[4][8];
  } c{};
  for (int i = 0; i < 32; ++i) {
    c.rotations[i] = rot16[i % 16];
    c.rotations[32 + i] = rot8[i % 16];
  }
  for (int w = 0; w < 4; ++w)
    for (int lane = 0; lane < 8; ++lane) c.iv[w][lane] = iv[w];
  return c;
}();

// One block on the eight inputs: s[0..8) is the chaining value going in and
// coming out, s[12..16) the counter's low and high words, the block length
// and the flags; s[8] is v8's slot in the meantime. m holds the message.
[[gnu::always_inline]] inline void compress8(V s[16], const V m[16]) {
  asm(B3_START B3_ROUND(B3_ROW0) B3_ROUND(B3_ROW1) B3_ROUND(B3_ROW2) B3_ROUND(B3_ROW3) B3_ROUND(B3_ROW4)
          B3_ROUND(B3_ROW5) B3_ROUND(B3_ROW6) B3_FINISH
      :
      : [v] "r"(s), [m] "r"(m), [k] "r"(&round_constants)
      : "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
        "xmm12", "xmm13", "xmm14", "xmm15");
}

// Turns eight rows (one per input) of eight words into eight columns (one
// per word), and back: the transpose is its own inverse.
[[gnu::always_inline]] inline void transpose8(V w[8]) {
  // Within each 128-bit half: pairs, then quads of rows.
  const V ab0145 = _mm256_unpacklo_epi32(w[0], w[1]);
  const V ab2367 = _mm256_unpackhi_epi32(w[0], w[1]);
  const V cd0145 = _mm256_unpacklo_epi32(w[2], w[3]);
  const V cd2367 = _mm256_unpackhi_epi32(w[2], w[3]);
  const V ef0145 = _mm256_unpacklo_epi32(w[4], w[5]);
  const V ef2367 = _mm256_unpackhi_epi32(w[4], w[5]);
  const V gh0145 = _mm256_unpacklo_epi32(w[6], w[7]);
  const V gh2367 = _mm256_unpackhi_epi32(w[6], w[7]);
  const V abcd04 = _mm256_unpacklo_epi64(ab0145, cd0145);
  const V abcd15 = _mm256_unpackhi_epi64(ab0145, cd0145);
  const V abcd26 = _mm256_unpacklo_epi64(ab2367, cd2367);
  const V abcd37 = _mm256_unpackhi_epi64(ab2367, cd2367);
  const V efgh04 = _mm256_unpacklo_epi64(ef0145, gh0145);
  const V efgh15 = _mm256_unpackhi_epi64(ef0145, gh0145);
  const V efgh26 = _mm256_unpacklo_epi64(ef2367, gh2367);
  const V efgh37 = _mm256_unpackhi_epi64(ef2367, gh2367);
  // Then across the halves.
  w[0] = _mm256_permute2x128_si256(abcd04, efgh04, 0x20);
  w[1] = _mm256_permute2x128_si256(abcd15, efgh15, 0x20);
  w[2] = _mm256_permute2x128_si256(abcd26, efgh26, 0x20);
  w[3] = _mm256_permute2x128_si256(abcd37, efgh37, 0x20);
  w[4] = _mm256_permute2x128_si256(abcd04, efgh04, 0x31);
  w[5] = _mm256_permute2x128_si256(abcd15, efgh15, 0x31);
  w[6] = _mm256_permute2x128_si256(abcd26, efgh26, 0x31);
  w[7] = _mm256_permute2x128_si256(abcd37, efgh37, 0x31);
}

[[gnu::always_inline]] inline __m128i load128(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Message words of one block of each of the eight inputs, word-major. Loads
// of 16 bytes, input i in the low half and input i + 4 in the high half, so
// the transpose stays within the halves and no load splits a cache line of a
// buffer aligned to 16 bytes (as the allocator's are).
[[gnu::always_inline]] inline void load_messages(const std::uint8_t* const* inputs, std::size_t offset, V m[16]) {
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    V r[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
      r[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(load128(inputs[i] + offset + 16 * q)),
                                     load128(inputs[i + 4] + offset + 16 * q), 1);
    const V r01lo = _mm256_unpacklo_epi32(r[0], r[1]);
    const V r01hi = _mm256_unpackhi_epi32(r[0], r[1]);
    const V r23lo = _mm256_unpacklo_epi32(r[2], r[3]);
    const V r23hi = _mm256_unpackhi_epi32(r[2], r[3]);
    m[4 * q] = _mm256_unpacklo_epi64(r01lo, r23lo);
    m[4 * q + 1] = _mm256_unpackhi_epi64(r01lo, r23lo);
    m[4 * q + 2] = _mm256_unpacklo_epi64(r01hi, r23hi);
    m[4 * q + 3] = _mm256_unpackhi_epi64(r01hi, r23hi);
  }
  // Chunks are hashed in runs of adjacent groups of eight, so the group
  // after this one starts 8 KiB on: fetching one of its blocks per lane
  // now has it all in cache when its turn comes. (For parents, whose inputs
  // are on the stack, the prefetch is wasted but harmless: it never faults.)
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i)
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(inputs[i]) + offset + 8 * chunk_len),
                 _MM_HINT_T0);
}

void hash8(const std::uint8_t* const* inputs, std::size_t blocks, const std::uint32_t key[8], std::uint64_t counter,
           bool increment_counter, std::uint32_t flags, std::uint32_t flags_start, std::uint32_t flags_end,
           std::uint8_t* out) {
  alignas(32) std::uint32_t s[16][8];
  for (int lane = 0; lane < 8; ++lane) {
    for (int w = 0; w < 8; ++w) s[w][lane] = key[w];
    const std::uint64_t c = counter + (increment_counter ? static_cast<std::uint64_t>(lane) : 0);
    s[12][lane] = static_cast<std::uint32_t>(c);
    s[13][lane] = static_cast<std::uint32_t>(c >> 32);
    s[14][lane] = block_len;
  }
  V* state = reinterpret_cast<V*>(s);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint32_t block_flags = flags;
    if (b == 0) block_flags |= flags_start;
    if (b + 1 == blocks) block_flags |= flags_end;
    V m[16];
    load_messages(inputs, b * block_len, m);
    state[15] = set1(block_flags);
    compress8(state, m);
  }
  V h[8];
  for (int i = 0; i < 8; ++i) h[i] = state[i];
  transpose8(h);
  for (int i = 0; i < 8; ++i) _mm256_storeu_si256(reinterpret_cast<V*>(out + cv_len * i), h[i]);
}

}  // namespace

void hash_many_avx2(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                    const std::uint32_t key[8], std::uint64_t counter, bool increment_counter, std::uint32_t flags,
                    std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out) {
  while (count >= 8) {
    hash8(inputs, blocks, key, counter, increment_counter, flags, flags_start, flags_end, out);
    if (increment_counter) counter += 8;
    inputs += 8;
    count -= 8;
    out += 8 * cv_len;
  }
  hash_many_sse41(inputs, count, blocks, key, counter, increment_counter, flags, flags_start, flags_end, out);
}

}  // namespace dravenil::core::blake3

#endif
