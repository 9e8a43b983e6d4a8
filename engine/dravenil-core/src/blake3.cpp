#include "dravenil-core/blake3.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dravenil::core {
namespace {

using Words8 = std::array<std::uint32_t, 8>;
using Words16 = std::array<std::uint32_t, 16>;

constexpr std::size_t block_len = 64;
constexpr std::size_t chunk_len_bytes = 1024;
constexpr std::size_t blocks_per_chunk = chunk_len_bytes / block_len;

constexpr std::uint32_t chunk_start = 1U << 0;
constexpr std::uint32_t chunk_end = 1U << 1;
constexpr std::uint32_t parent = 1U << 2;
constexpr std::uint32_t root = 1U << 3;
constexpr std::uint32_t keyed_hash = 1U << 4;
constexpr std::uint32_t derive_key_context = 1U << 5;
constexpr std::uint32_t derive_key_material = 1U << 6;

constexpr Words8 iv{0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Message word order of each of the seven rounds: round r + 1 applies the
// fixed permutation to round r's order. Computed once at compile time so the
// unrolled rounds index the message with constants and never shuffle it.
constexpr auto schedule = [] {
  constexpr std::array<std::uint8_t, 16> permutation{2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
  std::array<std::array<std::uint8_t, 16>, 7> s{};
  for (std::uint8_t i = 0; i < 16; ++i) s[0][i] = i;
  for (std::size_t r = 1; r < s.size(); ++r)
    for (std::size_t i = 0; i < 16; ++i) s[r][i] = s[r - 1][permutation[i]];
  return s;
}();

std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void store_le32(std::uint8_t* p, std::uint32_t w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
  p[2] = static_cast<std::uint8_t>(w >> 16);
  p[3] = static_cast<std::uint8_t>(w >> 24);
}

Words16 load_block(const std::uint8_t* p) {
  Words16 m;
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = load_le32(p + 4 * i);
  return m;
}

Words8 load_key(std::span<const std::uint8_t, 32> key) {
  Words8 k;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = load_le32(key.data() + 4 * i);
  return k;
}

[[gnu::always_inline]] inline void g(Words16& v, std::size_t a, std::size_t b, std::size_t c, std::size_t d,
                                     std::uint32_t x, std::uint32_t y) {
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
[[gnu::always_inline]] inline void mix_round(Words16& v, const Words16& m) {
  constexpr auto& s = schedule[R];
  // Columns, then diagonals.
  g(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
  g(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
  g(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
  g(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
  g(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
  g(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
  g(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
  g(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
}

[[gnu::always_inline]] inline Words16 compress_state(const Words8& cv, const Words16& m, std::uint64_t counter,
                                                     std::uint32_t len, std::uint32_t flags) {
  Words16 v{cv[0],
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
  static_assert(schedule.size() == 7);
  mix_round<0>(v, m);
  mix_round<1>(v, m);
  mix_round<2>(v, m);
  mix_round<3>(v, m);
  mix_round<4>(v, m);
  mix_round<5>(v, m);
  mix_round<6>(v, m);
  return v;
}

// Compression that keeps only the new chaining value.
Words8 compress(const Words8& cv, const Words16& m, std::uint64_t counter, std::uint32_t len, std::uint32_t flags) {
  const Words16 v = compress_state(cv, m, counter, len, flags);
  Words8 out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = v[i] ^ v[i + 8];
  return out;
}

// Compression for root output: all 64 bytes of the state, little-endian.
void compress_xof(const Words8& cv, const Words16& m, std::uint64_t counter, std::uint32_t len, std::uint32_t flags,
                  std::uint8_t* out) {
  const Words16 v = compress_state(cv, m, counter, len, flags);
  for (std::size_t i = 0; i < 8; ++i) {
    store_le32(out + 4 * i, v[i] ^ v[i + 8]);
    store_le32(out + 4 * (i + 8), v[i + 8] ^ cv[i]);
  }
}

// Chaining value of one whole chunk read in place from the input. Only used
// for chunks known not to be the root.
Words8 hash_whole_chunk(const std::uint8_t* chunk, const Words8& key, std::uint64_t counter, std::uint32_t flags) {
  Words8 cv = compress(key, load_block(chunk), counter, block_len, flags | chunk_start);
  for (std::size_t b = 1; b + 1 < blocks_per_chunk; ++b)
    cv = compress(cv, load_block(chunk + b * block_len), counter, block_len, flags);
  return compress(cv, load_block(chunk + (blocks_per_chunk - 1) * block_len), counter, block_len, flags | chunk_end);
}

}  // namespace

// The last compression of a node, held back until we know whether the node
// is the root (which gets extendable output) or feeds a parent.
struct Blake3Hasher::Output {
  Words8 cv;
  Words16 block;
  std::uint64_t counter;
  std::uint32_t len;
  std::uint32_t flags;

  static Output parent_of(const Words8& left, const Words8& right, const Words8& key, std::uint32_t flags) {
    Output o{key, {}, 0, block_len, flags | parent};
    std::copy(left.begin(), left.end(), o.block.begin());
    std::copy(right.begin(), right.end(), o.block.begin() + 8);
    return o;
  }

  Words8 chaining_value() const { return compress(cv, block, counter, len, flags); }

  void root_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::uint64_t output_block = offset / block_len;
    std::size_t skip = offset % block_len;
    std::array<std::uint8_t, block_len> buf;
    while (!out.empty()) {
      if (skip == 0 && out.size() >= block_len) {
        compress_xof(cv, block, output_block, len, flags | root, out.data());
        out = out.subspan(block_len);
      } else {
        compress_xof(cv, block, output_block, len, flags | root, buf.data());
        const std::size_t n = std::min(block_len - skip, out.size());
        std::memcpy(out.data(), buf.data() + skip, n);
        out = out.subspan(n);
        skip = 0;
      }
      ++output_block;
    }
  }
};

Blake3Hasher::Blake3Hasher() : Blake3Hasher(iv, 0) {}

Blake3Hasher::Blake3Hasher(const Words& key, std::uint32_t flags) : key_(key), flags_(flags), chunk_cv_(key) {}

Blake3Hasher Blake3Hasher::keyed(std::span<const std::uint8_t, blake3_key_len> key) {
  return Blake3Hasher(load_key(key), keyed_hash);
}

Blake3Hasher Blake3Hasher::derive_key(std::string_view context) {
  Blake3Hasher context_hasher(iv, derive_key_context);
  context_hasher.update(context);
  const auto context_key = context_hasher.finalize();
  return Blake3Hasher(load_key(context_key), derive_key_material);
}

std::size_t Blake3Hasher::chunk_len() const { return std::size_t{blocks_compressed_} * block_len + block_len_; }

Blake3Hasher::Output Blake3Hasher::chunk_output() const {
  std::array<std::uint8_t, block_len> padded{};
  std::memcpy(padded.data(), block_.data(), block_len_);
  const std::uint32_t start = blocks_compressed_ == 0 ? chunk_start : 0;
  return Output{chunk_cv_, load_block(padded.data()), chunk_counter_, block_len_, flags_ | start | chunk_end};
}

// Feeds bytes of the current chunk; never more than the chunk has room for.
// The last block stays buffered since it may need the chunk-end or root flag.
void Blake3Hasher::chunk_update(std::span<const std::uint8_t> input) {
  while (!input.empty()) {
    if (block_len_ == block_len) {
      const std::uint32_t start = blocks_compressed_ == 0 ? chunk_start : 0;
      chunk_cv_ = compress(chunk_cv_, load_block(block_.data()), chunk_counter_, block_len, flags_ | start);
      ++blocks_compressed_;
      block_len_ = 0;
    }
    if (block_len_ == 0) {
      while (input.size() > block_len) {
        const std::uint32_t start = blocks_compressed_ == 0 ? chunk_start : 0;
        chunk_cv_ = compress(chunk_cv_, load_block(input.data()), chunk_counter_, block_len, flags_ | start);
        ++blocks_compressed_;
        input = input.subspan(block_len);
      }
    }
    const std::size_t take = std::min(block_len - block_len_, input.size());
    std::memcpy(block_.data() + block_len_, input.data(), take);
    block_len_ = static_cast<std::uint8_t>(block_len_ + take);
    input = input.subspan(take);
  }
}

// Adds a completed chunk's chaining value. Only called when more input
// follows, so every subtree this completes is an inner node and can be merged
// at once: after chunk n, the stack holds one entry per set bit of n.
void Blake3Hasher::push_chunk_cv(Words cv, std::uint64_t total_chunks) {
  while ((total_chunks & 1) == 0) {
    --cv_stack_len_;
    cv = Output::parent_of(cv_stack_[cv_stack_len_], cv, key_, flags_).chaining_value();
    total_chunks >>= 1;
  }
  cv_stack_[cv_stack_len_] = cv;
  ++cv_stack_len_;
}

void Blake3Hasher::finish_chunk() {
  push_chunk_cv(chunk_output().chaining_value(), chunk_counter_ + 1);
  ++chunk_counter_;
  chunk_cv_ = key_;
  block_len_ = 0;
  blocks_compressed_ = 0;
}

Blake3Hasher& Blake3Hasher::update(std::span<const std::uint8_t> input) {
  while (!input.empty()) {
    if (chunk_len() == chunk_len_bytes) finish_chunk();
    if (chunk_len() == 0) {
      // Whole chunks straight from the caller's buffer. The last one
      // (even if whole) goes through the chunk state: it may be the root.
      while (input.size() > chunk_len_bytes) {
        push_chunk_cv(hash_whole_chunk(input.data(), key_, chunk_counter_, flags_), chunk_counter_ + 1);
        ++chunk_counter_;
        input = input.subspan(chunk_len_bytes);
      }
    }
    const std::size_t take = std::min(chunk_len_bytes - chunk_len(), input.size());
    chunk_update(input.first(take));
    input = input.subspan(take);
  }
  return *this;
}

Blake3Hasher& Blake3Hasher::update(std::string_view input) {
  return update(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

void Blake3Hasher::finalize_seek(std::uint64_t offset, std::span<std::uint8_t> out) const {
  Output o = chunk_output();
  for (std::size_t i = cv_stack_len_; i > 0; --i)
    o = Output::parent_of(cv_stack_[i - 1], o.chaining_value(), key_, flags_);
  o.root_bytes(offset, out);
}

void Blake3Hasher::finalize(std::span<std::uint8_t> out) const { finalize_seek(0, out); }

std::array<std::uint8_t, blake3_out_len> Blake3Hasher::finalize() const {
  std::array<std::uint8_t, blake3_out_len> out;
  finalize(out);
  return out;
}

std::array<std::uint8_t, blake3_out_len> blake3_hash(std::span<const std::uint8_t> input) {
  return Blake3Hasher().update(input).finalize();
}

std::array<std::uint8_t, blake3_out_len> blake3_keyed_hash(std::span<const std::uint8_t, blake3_key_len> key,
                                                           std::span<const std::uint8_t> input) {
  return Blake3Hasher::keyed(key).update(input).finalize();
}

void blake3_derive_key(std::string_view context, std::span<const std::uint8_t> key_material,
                       std::span<std::uint8_t> out) {
  Blake3Hasher::derive_key(context).update(key_material).finalize(out);
}

}  // namespace dravenil::core
