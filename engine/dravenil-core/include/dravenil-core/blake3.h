#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace dravenil::core {

inline constexpr std::size_t blake3_out_len = 32;
inline constexpr std::size_t blake3_key_len = 32;

// Incremental BLAKE3 in its three modes (hash, keyed hash, key derivation),
// with extendable output. Long inputs are hashed several chunks at once with
// the widest vector instructions the processor has (AVX2, SSE4.1, or portable
// code), chosen at run time; the output is the same on every path. The object
// is a plain value (about 2 KiB) that can be copied to fork a hash.
class Blake3Hasher {
 public:
  // Plain hash mode.
  Blake3Hasher();

  // Keyed hash mode (a MAC or PRF keyed by 32 bytes).
  static Blake3Hasher keyed(std::span<const std::uint8_t, blake3_key_len> key);

  // Key derivation mode: the returned hasher takes the key material through
  // update(); its output is the derived key. The context should be a
  // hard-coded, globally unique, application-specific string.
  static Blake3Hasher derive_key(std::string_view context);

  Blake3Hasher& update(std::span<const std::uint8_t> input);
  Blake3Hasher& update(std::string_view input);

  // Writes out.size() bytes of output (any length; the first 32 bytes are
  // the default digest). Leaves the state untouched, so more input can
  // follow and a later finalize covers everything fed.
  void finalize(std::span<std::uint8_t> out) const;
  std::array<std::uint8_t, blake3_out_len> finalize() const;

  // Output starting at byte `offset` of the extendable output stream.
  void finalize_seek(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  using Words = std::array<std::uint32_t, 8>;
  using Cv = std::array<std::uint8_t, 32>;
  struct Output;

  // The format defines inputs up to 2^64 bytes, i.e. at most 2^54 chunks.
  // Merges of the subtree stack wait until more input shows the merged node
  // is not the root, so it can hold one entry more than the tree is deep.
  static constexpr std::size_t max_depth = 54;

  Blake3Hasher(const Words& key, std::uint32_t flags);

  std::size_t chunk_len() const;
  void chunk_update(std::span<const std::uint8_t> input);
  Output chunk_output() const;
  void reset_chunk(std::uint64_t counter);
  void merge_cv_stack(std::uint64_t total_chunks);
  void push_cv(const std::uint8_t* cv, std::uint64_t chunk_counter);

  Words key_;
  std::uint32_t flags_;

  // The chunk being filled.
  Words chunk_cv_;
  std::uint64_t chunk_counter_ = 0;
  std::array<std::uint8_t, 64> block_{};
  std::uint8_t block_len_ = 0;
  std::uint8_t blocks_compressed_ = 0;

  // Chaining values of completed subtrees, leftmost first.
  std::uint8_t cv_stack_len_ = 0;
  std::array<Cv, max_depth + 1> cv_stack_{};
};

std::array<std::uint8_t, blake3_out_len> blake3_hash(std::span<const std::uint8_t> input);

std::array<std::uint8_t, blake3_out_len> blake3_keyed_hash(std::span<const std::uint8_t, blake3_key_len> key,
                                                           std::span<const std::uint8_t> input);

// Derives out.size() bytes of key from key_material under `context`.
void blake3_derive_key(std::string_view context, std::span<const std::uint8_t> key_material,
                       std::span<std::uint8_t> out);

}  // namespace dravenil::core
