#include "dravenil-core/transcript/deletion/frame_store.h"

#include <algorithm>
#include <bit>

namespace dravenil::core::transcript::deletion {
namespace {

// Frame bitmaps of one block; the names are spelled out because this file
// shares a unity batch with other anonymous namespaces.
using StoreBits = std::array<std::uint64_t, 2>;

// The bits of frames [lo, hi) of a block, 0 <= lo <= hi <= frames_per_block.
StoreBits store_mask(std::uint64_t lo, std::uint64_t hi) {
  const auto word = [&](std::uint64_t w) -> std::uint64_t {
    const std::uint64_t a = std::clamp<std::uint64_t>(lo, w * 64, w * 64 + 64) - w * 64;
    const std::uint64_t b = std::clamp<std::uint64_t>(hi, w * 64, w * 64 + 64) - w * 64;
    if (a >= b) return 0;
    const std::uint64_t below_b = b == 64 ? ~0ULL : (1ULL << b) - 1;
    return below_b & ~((1ULL << a) - 1);
  };
  return {word(0), word(1)};
}

// The bits of `mask` that are set in `bits`, or clear in it when `absent`.
StoreBits store_select(const StoreBits& bits, const StoreBits& mask, bool absent) {
  const std::uint64_t flip = absent ? ~0ULL : 0;
  return {(bits[0] ^ flip) & mask[0], (bits[1] ^ flip) & mask[1]};
}

// The index of the lowest set bit, or frames_per_block when none is set.
std::uint64_t store_lowest(const StoreBits& bits) {
  if (bits[0] != 0) return static_cast<std::uint64_t>(std::countr_zero(bits[0]));
  if (bits[1] != 0) return 64 + static_cast<std::uint64_t>(std::countr_zero(bits[1]));
  return frames_per_block;
}

// One past the index of the highest set bit, or 0 when none is set.
std::uint64_t store_highest_end(const StoreBits& bits) {
  if (bits[1] != 0) return 128 - static_cast<std::uint64_t>(std::countl_zero(bits[1]));
  if (bits[0] != 0) return 64 - static_cast<std::uint64_t>(std::countl_zero(bits[0]));
  return 0;
}

// The bits of the frames of [from, to) inside block `block`, which must
// share a frame with it.
StoreBits store_piece(std::uint64_t block, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t start = block * frames_per_block;
  return store_mask(std::max(from, start) - start, std::min(to - start, frames_per_block));
}

}  // namespace

std::uint32_t FrameStore::make_slot(std::uint64_t block) {
  const std::uint64_t page = block / page_blocks;
  if (page >= pages_.size()) pages_.resize(page + 1, no_slot);
  if (pages_[page] == no_slot) {
    pages_[page] = static_cast<std::uint32_t>(slots_.size() / page_blocks);
    slots_.resize(slots_.size() + page_blocks, no_slot);
  }
  std::uint32_t& slot = slots_[static_cast<std::size_t>(pages_[page]) * page_blocks + block % page_blocks];
  if (slot == no_slot) {
    slot = static_cast<std::uint32_t>(present_.size());
    present_.push_back(StoreBits{});
    // A block's rows are laid out whole when it is first read, so its later
    // pieces fill in place.
    rows_.resize(rows_.size() + frames_per_block * width_);
  }
  return slot;
}

std::span<float> FrameStore::claim(std::uint64_t frame) {
  const std::uint64_t i = frame % frames_per_block;
  const std::uint32_t slot = make_slot(frame / frames_per_block);
  StoreBits& bits = present_[slot];
  if (bit(bits, i)) return {};
  bits[i / 64] |= 1ULL << (i % 64);
  ++stored_;
  return std::span<float>(rows_).subspan((static_cast<std::size_t>(slot) * frames_per_block + i) * width_, width_);
}

std::uint64_t FrameStore::first_absent(std::uint64_t from, std::uint64_t to) const {
  for (std::uint64_t block = from / frames_per_block; from < to && block * frames_per_block < to; ++block) {
    const std::uint64_t found = store_lowest(store_select(bits_of(block), store_piece(block, from, to), true));
    if (found < frames_per_block) return block * frames_per_block + found;
  }
  return to;
}

std::uint64_t FrameStore::first_present(std::uint64_t from, std::uint64_t to) const {
  for (std::uint64_t block = from / frames_per_block; from < to && block * frames_per_block < to; ++block) {
    const std::uint64_t found = store_lowest(store_select(bits_of(block), store_piece(block, from, to), false));
    if (found < frames_per_block) return block * frames_per_block + found;
  }
  return to;
}

std::uint64_t FrameStore::last_absent_end(std::uint64_t from, std::uint64_t to) const {
  if (from >= to) return from;
  for (std::uint64_t block = (to - 1) / frames_per_block;; --block) {
    const std::uint64_t found = store_highest_end(store_select(bits_of(block), store_piece(block, from, to), true));
    if (found > 0) return block * frames_per_block + found;
    if (block * frames_per_block <= from) return from;
  }
}

}  // namespace dravenil::core::transcript::deletion
