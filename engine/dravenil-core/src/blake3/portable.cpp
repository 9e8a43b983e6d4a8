// Scalar BLAKE3 compression: the path every processor runs, the reference the
// vector paths are tested against, and the one-block work of the tree (the
// buffered chunk, merges of the subtree stack, root output).
#include "blake3/kernel.h"

#include <array>
#include <bit>

namespace dravenil::core::blake3 {
namespace {

using PortableWords16 = std::array<std::uint32_t, 16>;

constexpr bool schedule_follows_permutation() {
  constexpr std::uint8_t permutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
  for (std::size_t r = 0; r < 16; ++r)
    if (schedule[0][r] != r) return false;
  for (std::size_t r = 1; r < 7; ++r)
    for (std::size_t i = 0; i < 16; ++i)
      if (schedule[r][i] != schedule[r - 1][permutation[i]]) return false;
  return true;
}
static_assert(schedule_follows_permutation());

std::uint32_t portable_load_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void portable_store_le32(std::uint8_t* p, std::uint32_t w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
  p[2] = static_cast<std::uint8_t>(w >> 16);
  p[3] = static_cast<std::uint8_t>(w >> 24);
}

PortableWords16 portable_load_block(const std::uint8_t* p) {
  PortableWords16 m;
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = portable_load_le32(p + 4 * i);
  return m;
}

[[gnu::always_inline]] inline void portable_g(PortableWords16& v, std::size_t a, std::size_t b, std::size_t c,
                                              std::size_t d, std::uint32_t x, std::uint32_t y) {
  v[a] = v[a] + v[b] + x;
  v[d] = std::rotr(v[d] ^ v[a], 16);
  v[c] = v[c] + v[d];
  v[b] = std::rotr(v[b] ^ v[c], 12);
  v[a] = v[a] + v[b] + y;
  v[d] = std::rotr(v[d] ^ v[a], 8);
  v[c] = v[c] + v[d];
  v[b] = std::rotr(v[b] ^ v[c], 7);
}

template <std::size_t R>
[[gnu::always_inline]] inline void portable_round(PortableWords16& v, const PortableWords16& m) {
  constexpr auto& s = schedule[R];
  // Columns, then diagonals.
  portable_g(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
  portable_g(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
  portable_g(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
  portable_g(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
  portable_g(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
  portable_g(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
  portable_g(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
  portable_g(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
}

[[gnu::always_inline]] inline PortableWords16 portable_state(const std::uint32_t cv[8], const PortableWords16& m,
                                                             std::uint64_t counter, std::uint32_t len,
                                                             std::uint32_t flags) {
  PortableWords16 v{cv[0],
                    cv[1],
                    cv[2],
                    cv[3],
                    cv[4],
                    cv[5],
                    cv[6],
                    cv[7],
                    iv[0],
                    iv[1],
                    iv[2],
                    iv[3],
                    static_cast<std::uint32_t>(counter),
                    static_cast<std::uint32_t>(counter >> 32),
                    len,
                    flags};
  portable_round<0>(v, m);
  portable_round<1>(v, m);
  portable_round<2>(v, m);
  portable_round<3>(v, m);
  portable_round<4>(v, m);
  portable_round<5>(v, m);
  portable_round<6>(v, m);
  return v;
}

[[gnu::always_inline]] inline void portable_compress(std::uint32_t cv[8], const std::uint8_t* block, std::uint32_t len,
                                                     std::uint64_t counter, std::uint32_t flags) {
  const PortableWords16 v = portable_state(cv, portable_load_block(block), counter, len, flags);
  for (std::size_t i = 0; i < 8; ++i) cv[i] = v[i] ^ v[i + 8];
}

}  // namespace

void compress_in_place(std::uint32_t cv[8], const std::uint8_t block[block_len], std::uint32_t len,
                       std::uint64_t counter, std::uint32_t flags) {
  portable_compress(cv, block, len, counter, flags);
}

void compress_xof(const std::uint32_t cv[8], const std::uint8_t block[block_len], std::uint32_t len,
                  std::uint64_t counter, std::uint32_t flags, std::uint8_t out[block_len]) {
  const PortableWords16 v = portable_state(cv, portable_load_block(block), counter, len, flags);
  for (std::size_t i = 0; i < 8; ++i) {
    portable_store_le32(out + 4 * i, v[i] ^ v[i + 8]);
    portable_store_le32(out + 4 * (i + 8), v[i + 8] ^ cv[i]);
  }
}

void hash_many_portable(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                        const std::uint32_t key[8], std::uint64_t counter, bool increment_counter, std::uint32_t flags,
                        std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t cv[8];
    for (std::size_t w = 0; w < 8; ++w) cv[w] = key[w];
    for (std::size_t b = 0; b < blocks; ++b) {
      std::uint32_t block_flags = flags;
      if (b == 0) block_flags |= flags_start;
      if (b + 1 == blocks) block_flags |= flags_end;
      portable_compress(cv, inputs[i] + b * block_len, block_len, counter, block_flags);
    }
    for (std::size_t w = 0; w < 8; ++w) portable_store_le32(out + cv_len * i + 4 * w, cv[w]);
    if (increment_counter) ++counter;
  }
}

}  // namespace dravenil::core::blake3
