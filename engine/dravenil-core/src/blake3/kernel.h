#pragma once

// The inner loops of BLAKE3 behind the hasher: one compression at a time
// (portable), and `hash_many`, which hashes several equal-length inputs at
// once. The tree code gives `hash_many` whole chunks (16 blocks each) and
// parent nodes (one block each: two chaining values side by side), so one
// kernel serves both levels.
//
// The vector kernels live in files of their own, compiled with their
// instruction set enabled and kept out of the unity batches; they include
// nothing but this header and the intrinsics, and define nothing with
// external linkage but their entry point, so no inline function compiled for
// a newer processor can be picked by the linker for the rest of the engine.

#include <cstddef>
#include <cstdint>

namespace dravenil::core::blake3 {

inline constexpr std::size_t block_len = 64;
inline constexpr std::size_t chunk_len = 1024;
inline constexpr std::size_t blocks_per_chunk = chunk_len / block_len;
inline constexpr std::size_t cv_len = 32;

inline constexpr std::uint32_t chunk_start = 1U << 0;
inline constexpr std::uint32_t chunk_end = 1U << 1;
inline constexpr std::uint32_t parent = 1U << 2;
inline constexpr std::uint32_t root = 1U << 3;
inline constexpr std::uint32_t keyed_hash = 1U << 4;
inline constexpr std::uint32_t derive_key_context = 1U << 5;
inline constexpr std::uint32_t derive_key_material = 1U << 6;

inline constexpr std::uint32_t iv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                        0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Message word order of each of the seven rounds: row r + 1 is row r under
// the format's fixed permutation (portable.cpp checks this at compile time).
// The rounds index the message with these constants and never shuffle it.
inline constexpr std::uint8_t schedule[7][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8},
    {3, 4, 10, 12, 13, 2, 7, 14, 6, 5, 9, 0, 11, 15, 8, 1}, {10, 7, 12, 9, 14, 3, 13, 15, 4, 0, 11, 2, 5, 8, 1, 6},
    {12, 13, 9, 11, 15, 10, 14, 8, 7, 2, 5, 3, 0, 1, 6, 4}, {9, 14, 11, 5, 8, 12, 15, 1, 13, 3, 0, 10, 2, 6, 4, 7},
    {11, 15, 5, 0, 1, 9, 8, 6, 14, 10, 2, 12, 3, 4, 7, 13},
};

// Hashes inputs[0..count) of `blocks` whole blocks each, all from `key`, and
// writes input i's 32-byte chaining value (little-endian) to out + 32 * i.
// Input i is numbered counter + i when increment_counter is set (chunks),
// else counter (parents). flags_start joins `flags` on each input's first
// block, flags_end on its last.
using HashMany = void (*)(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                          const std::uint32_t key[8], std::uint64_t counter, bool increment_counter,
                          std::uint32_t flags, std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out);

void hash_many_portable(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                        const std::uint32_t key[8], std::uint64_t counter, bool increment_counter, std::uint32_t flags,
                        std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out);
// Four inputs at a time; needs SSE4.1.
void hash_many_sse41(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                     const std::uint32_t key[8], std::uint64_t counter, bool increment_counter, std::uint32_t flags,
                     std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out);
// Eight inputs at a time; needs AVX2 (and SSE4.1 for a remainder of four).
void hash_many_avx2(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                    const std::uint32_t key[8], std::uint64_t counter, bool increment_counter, std::uint32_t flags,
                    std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out);
// Sixteen inputs at a time; needs AVX-512F and VL (and AVX2, SSE4.1 for the
// remainders of eight and four).
void hash_many_avx512(const std::uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                      const std::uint32_t key[8], std::uint64_t counter, bool increment_counter, std::uint32_t flags,
                      std::uint32_t flags_start, std::uint32_t flags_end, std::uint8_t* out);

// One compression of a 64-byte block (zero-padded past `len`), updating
// the chaining value in place.
void compress_in_place(std::uint32_t cv[8], const std::uint8_t block[block_len], std::uint32_t len,
                       std::uint64_t counter, std::uint32_t flags);

// One compression for root output: all 64 bytes of the state, little-endian.
void compress_xof(const std::uint32_t cv[8], const std::uint8_t block[block_len], std::uint32_t len,
                  std::uint64_t counter, std::uint32_t flags, std::uint8_t out[block_len]);

enum class Path : std::uint8_t { portable, sse41, avx2, avx512 };

struct Kernel {
  Path path;
  std::size_t degree;  // inputs one call of hash_many hashes side by side
  HashMany hash_many;
};

inline constexpr std::size_t max_degree = 16;

// Whether this processor (and its operating system) can run `path`.
bool path_supported(Path path);

// The kernel every hasher uses: the widest path the processor supports,
// chosen on first use.
const Kernel& active_kernel();

// Makes every hasher use `path` from now on and returns the path used before.
// For tests and benchmarks that compare the paths; `path` must be supported.
Path use_path(Path path);

}  // namespace dravenil::core::blake3
