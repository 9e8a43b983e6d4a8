#include "dravenil-core/blake3.h"

#include "blake3/kernel.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dravenil::core {
namespace {

namespace b3 = blake3;

using Words8 = std::array<std::uint32_t, 8>;
using CvBytes = std::array<std::uint8_t, b3::cv_len>;

constexpr Words8 iv_words{b3::iv[0], b3::iv[1], b3::iv[2], b3::iv[3], b3::iv[4], b3::iv[5], b3::iv[6], b3::iv[7]};

std::uint32_t read_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void write_le32(std::uint8_t* p, std::uint32_t w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
  p[2] = static_cast<std::uint8_t>(w >> 16);
  p[3] = static_cast<std::uint8_t>(w >> 24);
}

Words8 words_of(const std::uint8_t* bytes) {
  Words8 k;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = read_le32(bytes + 4 * i);
  return k;
}

void write_words(const Words8& words, std::uint8_t* out) {
  for (std::size_t i = 0; i < words.size(); ++i) write_le32(out + 4 * i, words[i]);
}

// The scratch a subtree needs for its children's chaining values: each child
// returns at most max(degree, 2) of them.
constexpr std::size_t max_wide_cvs = std::max<std::size_t>(b3::max_degree, 2);

// Hashes `count` (at most max_degree) parent nodes side by side: cvs holds
// their 2 * count children, and an odd last child is passed up as it is.
// Returns the number of chaining values written to out.
std::size_t compress_parents_wide(const b3::Kernel& kernel, const std::uint8_t* cvs, std::size_t count,
                                  const Words8& key, std::uint32_t flags, std::uint8_t* out) {
  const std::size_t pairs = count / 2;
  const std::uint8_t* inputs[b3::max_degree];
  for (std::size_t i = 0; i < pairs; ++i) inputs[i] = cvs + 2 * b3::cv_len * i;
  kernel.hash_many(inputs, pairs, 1, key.data(), 0, false, flags | b3::parent, 0, 0, out);
  if (count % 2 == 1) std::memcpy(out + pairs * b3::cv_len, cvs + 2 * pairs * b3::cv_len, b3::cv_len);
  return pairs + count % 2;
}

// Hashes a run of `chunks` whole chunks, starting at chunk number `counter`,
// as far as the kernel's width allows in one pass of each level: writes the
// chaining values of the run's top nodes to out and returns how many (at most
// max_wide_cvs, and at least 2 if the run has 2 chunks or more, so the caller
// decides whether the node above is the root). `chunks` is a power of two, so
// every node below is a full subtree.
std::size_t compress_subtree_wide(const b3::Kernel& kernel, const std::uint8_t* input, std::uint64_t chunks,
                                  const Words8& key, std::uint64_t counter, std::uint32_t flags, std::uint8_t* out) {
  if (chunks <= kernel.degree) {
    const std::uint8_t* inputs[b3::max_degree];
    for (std::size_t i = 0; i < chunks; ++i) inputs[i] = input + i * b3::chunk_len;
    kernel.hash_many(inputs, chunks, b3::blocks_per_chunk, key.data(), counter, true, flags, b3::chunk_start,
                     b3::chunk_end, out);
    return chunks;
  }
  const std::uint64_t left = chunks / 2;
  std::uint8_t cvs[2 * max_wide_cvs * b3::cv_len];
  const std::size_t left_n = compress_subtree_wide(kernel, input, left, key, counter, flags, cvs);
  const std::size_t right_n = compress_subtree_wide(kernel, input + left * b3::chunk_len, chunks - left, key,
                                                    counter + left, flags, cvs + left_n * b3::cv_len);
  const std::size_t n = left_n + right_n;
  if (n == 2) {
    std::memcpy(out, cvs, 2 * b3::cv_len);
    return 2;
  }
  return compress_parents_wide(kernel, cvs, n, key, flags, out);
}

// The two children of the root of a run of `chunks` (a power of two, at least
// 2) whole chunks, as 64 bytes: left chaining value, then right.
void compress_subtree_to_children(const b3::Kernel& kernel, const std::uint8_t* input, std::uint64_t chunks,
                                  const Words8& key, std::uint64_t counter, std::uint32_t flags, std::uint8_t* out) {
  std::uint8_t cvs[max_wide_cvs * b3::cv_len];
  std::size_t n = compress_subtree_wide(kernel, input, chunks, key, counter, flags, cvs);
  while (n > 2) {
    std::uint8_t next[max_wide_cvs * b3::cv_len];
    n = compress_parents_wide(kernel, cvs, n, key, flags, next);
    std::memcpy(cvs, next, n * b3::cv_len);
  }
  std::memcpy(out, cvs, 2 * b3::cv_len);
}

}  // namespace

// The last compression of a node, held back until we know whether the node
// is the root (which gets extendable output) or feeds a parent.
struct Blake3Hasher::Output {
  Words8 cv;
  std::array<std::uint8_t, b3::block_len> block;
  std::uint64_t counter;
  std::uint32_t len;
  std::uint32_t flags;

  static Output parent_of(const std::uint8_t* left, const std::uint8_t* right, const Words8& key, std::uint32_t flags) {
    Output o{key, {}, 0, b3::block_len, flags | b3::parent};
    std::memcpy(o.block.data(), left, b3::cv_len);
    std::memcpy(o.block.data() + b3::cv_len, right, b3::cv_len);
    return o;
  }

  CvBytes chaining_value() const {
    Words8 out = cv;
    b3::compress_in_place(out.data(), block.data(), len, counter, flags);
    CvBytes bytes;
    write_words(out, bytes.data());
    return bytes;
  }

  void root_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::uint64_t output_block = offset / b3::block_len;
    std::size_t skip = offset % b3::block_len;
    std::array<std::uint8_t, b3::block_len> buf;
    while (!out.empty()) {
      if (skip == 0 && out.size() >= b3::block_len) {
        b3::compress_xof(cv.data(), block.data(), len, output_block, flags | b3::root, out.data());
        out = out.subspan(b3::block_len);
      } else {
        b3::compress_xof(cv.data(), block.data(), len, output_block, flags | b3::root, buf.data());
        const std::size_t n = std::min(b3::block_len - skip, out.size());
        std::memcpy(out.data(), buf.data() + skip, n);
        out = out.subspan(n);
        skip = 0;
      }
      ++output_block;
    }
  }
};

Blake3Hasher::Blake3Hasher() : Blake3Hasher(iv_words, 0) {}

Blake3Hasher::Blake3Hasher(const Words& key, std::uint32_t flags) : key_(key), flags_(flags), chunk_cv_(key) {}

Blake3Hasher Blake3Hasher::keyed(std::span<const std::uint8_t, blake3_key_len> key) {
  return Blake3Hasher(words_of(key.data()), b3::keyed_hash);
}

Blake3Hasher Blake3Hasher::derive_key(std::string_view context) {
  Blake3Hasher context_hasher(iv_words, b3::derive_key_context);
  context_hasher.update(context);
  const auto context_key = context_hasher.finalize();
  return Blake3Hasher(words_of(context_key.data()), b3::derive_key_material);
}

std::size_t Blake3Hasher::chunk_len() const { return std::size_t{blocks_compressed_} * b3::block_len + block_len_; }

Blake3Hasher::Output Blake3Hasher::chunk_output() const {
  std::array<std::uint8_t, b3::block_len> padded{};
  std::memcpy(padded.data(), block_.data(), block_len_);
  const std::uint32_t start = blocks_compressed_ == 0 ? b3::chunk_start : 0;
  return Output{chunk_cv_, padded, chunk_counter_, block_len_, flags_ | start | b3::chunk_end};
}

void Blake3Hasher::reset_chunk(std::uint64_t counter) {
  chunk_cv_ = key_;
  chunk_counter_ = counter;
  block_len_ = 0;
  blocks_compressed_ = 0;
}

// Feeds bytes of the current chunk; never more than the chunk has room for.
// The last block stays buffered since it may need the chunk-end or root flag.
void Blake3Hasher::chunk_update(std::span<const std::uint8_t> input) {
  while (!input.empty()) {
    if (block_len_ == b3::block_len) {
      const std::uint32_t start = blocks_compressed_ == 0 ? b3::chunk_start : 0;
      b3::compress_in_place(chunk_cv_.data(), block_.data(), b3::block_len, chunk_counter_, flags_ | start);
      ++blocks_compressed_;
      block_len_ = 0;
    }
    if (block_len_ == 0) {
      while (input.size() > b3::block_len) {
        const std::uint32_t start = blocks_compressed_ == 0 ? b3::chunk_start : 0;
        b3::compress_in_place(chunk_cv_.data(), input.data(), b3::block_len, chunk_counter_, flags_ | start);
        ++blocks_compressed_;
        input = input.subspan(b3::block_len);
      }
    }
    const std::size_t take = std::min(b3::block_len - block_len_, input.size());
    std::memcpy(block_.data() + block_len_, input.data(), take);
    block_len_ = static_cast<std::uint8_t>(block_len_ + take);
    input = input.subspan(take);
  }
}

// Merges completed subtrees until the stack holds one entry per set bit of
// `total_chunks`, the number of chunks before the one about to be added. Only
// called once more input is known to follow, so no merge makes the root.
void Blake3Hasher::merge_cv_stack(std::uint64_t total_chunks) {
  const auto merged_len = static_cast<std::size_t>(std::popcount(total_chunks));
  while (cv_stack_len_ > merged_len) {
    Cv& left = cv_stack_[cv_stack_len_ - 2];
    left = Output::parent_of(left.data(), cv_stack_[cv_stack_len_ - 1].data(), key_, flags_).chaining_value();
    --cv_stack_len_;
  }
}

// Adds the chaining value of a subtree starting at chunk `chunk_counter`. It
// stays unmerged until more input arrives: it may be a child of the root.
void Blake3Hasher::push_cv(const std::uint8_t* cv, std::uint64_t chunk_counter) {
  merge_cv_stack(chunk_counter);
  std::memcpy(cv_stack_[cv_stack_len_].data(), cv, b3::cv_len);
  ++cv_stack_len_;
}

Blake3Hasher& Blake3Hasher::update(std::span<const std::uint8_t> input) {
  // Finish a chunk begun by an earlier update. Whole, it is not the root
  // only if more input follows.
  if (chunk_len() > 0) {
    const std::size_t take = std::min(b3::chunk_len - chunk_len(), input.size());
    chunk_update(input.first(take));
    input = input.subspan(take);
    if (input.empty()) return *this;
    push_cv(chunk_output().chaining_value().data(), chunk_counter_);
    reset_chunk(chunk_counter_ + 1);
  }

  // Whole subtrees straight from the caller's buffer, each as large as the
  // input and the alignment of its first chunk number allow: a subtree of 2^k
  // chunks starts at a multiple of 2^k. The last chunk, even if whole, goes
  // through the chunk state: it may be the root.
  const b3::Kernel& kernel = b3::active_kernel();
  while (input.size() > b3::chunk_len) {
    std::uint64_t chunks = std::bit_floor(input.size()) / b3::chunk_len;
    while (((chunks - 1) & chunk_counter_) != 0) chunks /= 2;
    if (chunks == 1) {
      // More input follows, so this chunk is not the root.
      std::uint8_t cv[b3::cv_len];
      const std::uint8_t* one[] = {input.data()};
      b3::hash_many_portable(one, 1, b3::blocks_per_chunk, key_.data(), chunk_counter_, true, flags_, b3::chunk_start,
                             b3::chunk_end, cv);
      push_cv(cv, chunk_counter_);
    } else {
      // The subtree's own root may be the whole hash's root: push its two
      // children, which the next merge or finalize combines as they must.
      std::uint8_t children[2 * b3::cv_len];
      compress_subtree_to_children(kernel, input.data(), chunks, key_, chunk_counter_, flags_, children);
      push_cv(children, chunk_counter_);
      push_cv(children + b3::cv_len, chunk_counter_ + chunks / 2);
    }
    chunk_counter_ += chunks;
    input = input.subspan(chunks * b3::chunk_len);
  }

  if (!input.empty()) {
    chunk_update(input);
    // Input follows every entry on the stack now; merging them here leaves
    // finalize a stack with no pending pairs.
    merge_cv_stack(chunk_counter_);
  }
  return *this;
}

Blake3Hasher& Blake3Hasher::update(std::string_view input) {
  return update(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

void Blake3Hasher::finalize_seek(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (cv_stack_len_ == 0) {
    chunk_output().root_bytes(offset, out);
    return;
  }
  // With no partial chunk the last update ended on a subtree, which pushed
  // its two children: they make the first node of the fold.
  std::size_t remaining = cv_stack_len_;
  Output o = chunk_len() > 0
                 ? chunk_output()
                 : Output::parent_of(cv_stack_[remaining - 2].data(), cv_stack_[remaining - 1].data(), key_, flags_);
  if (chunk_len() == 0) remaining -= 2;
  while (remaining > 0) {
    --remaining;
    o = Output::parent_of(cv_stack_[remaining].data(), o.chaining_value().data(), key_, flags_);
  }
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
