#pragma once

// Where the level cache keeps its rows: one slot per block of
// frames_per_block grid frames, holding the rows of all its frames side by
// side and a bitmap of the frames that have one. A block gets its slot when
// its first row is stored, so memory follows the blocks read, not the length
// of the audio; a frame is found by its block number through a two-level
// directory, without hashing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

// Grid frames per block. Insertion, missing-frame reports and read-ahead are
// cut at block boundaries (one second of 10 ms frames).
inline constexpr std::uint64_t frames_per_block = 100;

class FrameStore {
 public:
  FrameStore() = default;
  // An empty store of rows `width` floats wide.
  explicit FrameStore(std::size_t width) : width_(width) {}

  std::size_t width() const { return width_; }
  // The number of frames with a row.
  std::size_t size() const { return stored_; }

  bool has(std::uint64_t frame) const {
    const std::uint32_t slot = slot_of(frame / frames_per_block);
    return slot != no_slot && bit(present_[slot], frame % frames_per_block);
  }
  // The row of `frame`, or none when it has no row.
  const float* find(std::uint64_t frame) const {
    const std::uint32_t slot = slot_of(frame / frames_per_block);
    if (slot == no_slot || !bit(present_[slot], frame % frames_per_block)) return nullptr;
    return rows_.data() + (static_cast<std::size_t>(slot) * frames_per_block + frame % frames_per_block) * width_;
  }
  // The row storage of the first frame of `block`, the block's other frames
  // following it; none when no frame of the block has a row.
  const float* block_rows(std::uint64_t block) const {
    const std::uint32_t slot = slot_of(block);
    if (slot == no_slot) return nullptr;
    return rows_.data() + static_cast<std::size_t>(slot) * frames_per_block * width_;
  }

  // The row to fill for `frame`, now counted as stored; empty when the
  // frame already has a row, which never changes.
  std::span<float> claim(std::uint64_t frame);

  // The first frame of [from, to) without a row, or `to`.
  std::uint64_t first_absent(std::uint64_t from, std::uint64_t to) const;
  // The first frame of [from, to) with a row, or `to`.
  std::uint64_t first_present(std::uint64_t from, std::uint64_t to) const;
  // One past the last frame of [from, to) without a row, or `from`.
  std::uint64_t last_absent_end(std::uint64_t from, std::uint64_t to) const;
  // Whether every frame of [from, to) has a row.
  bool all_present(std::uint64_t from, std::uint64_t to) const { return first_absent(from, to) == to; }

 private:
  using Bits = std::array<std::uint64_t, 2>;
  static_assert(frames_per_block <= 128, "a block's bitmap is two words");
  static constexpr std::uint32_t no_slot = 0xffff'ffffU;
  // Blocks per directory page: 256 seconds of frames.
  static constexpr std::uint64_t page_blocks = 256;

  static bool bit(const Bits& bits, std::uint64_t i) { return (bits[i / 64] >> (i % 64)) & 1U; }

  std::uint32_t slot_of(std::uint64_t block) const {
    const std::uint64_t page = block / page_blocks;
    if (page >= pages_.size() || pages_[page] == no_slot) return no_slot;
    return slots_[static_cast<std::size_t>(pages_[page]) * page_blocks + block % page_blocks];
  }
  // The block's bitmap; no bits for a block without a slot.
  Bits bits_of(std::uint64_t block) const {
    const std::uint32_t slot = slot_of(block);
    return slot == no_slot ? Bits{} : present_[slot];
  }
  std::uint32_t make_slot(std::uint64_t block);

  std::size_t width_ = 0;
  std::size_t stored_ = 0;
  // Directory page number -> page index in slots_, or no_slot.
  std::vector<std::uint32_t> pages_;
  // page_blocks entries per page: block -> slot, or no_slot.
  std::vector<std::uint32_t> slots_;
  // Per slot: which of its frames have a row.
  std::vector<Bits> present_;
  // Per slot: frames_per_block rows of width_ floats.
  std::vector<float> rows_;
};

// The rows of a range of frames that all have one, in frame order, each the
// store's width. Valid while the store is not changed.
class FrameRows {
 public:
  class iterator {
   public:
    using value_type = std::span<const float>;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    iterator(const FrameStore* store, std::uint64_t frame, const float* row)
        : store_(store), frame_(frame), width_(store->width()), row_(row) {}

    std::span<const float> operator*() const { return {row_, width_}; }
    std::uint64_t frame() const { return frame_; }
    iterator& operator++() {
      ++frame_;
      // Rows are contiguous inside a block; only a new block is looked up.
      if (frame_ % frames_per_block == 0)
        row_ = store_->block_rows(frame_ / frames_per_block);
      else
        row_ += width_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.frame_ == b.frame_; }

   private:
    const FrameStore* store_ = nullptr;
    std::uint64_t frame_ = 0;
    std::size_t width_ = 0;
    const float* row_ = nullptr;
  };

  FrameRows() = default;
  // Frames [first, end) of `store`, every one of which has a row.
  FrameRows(const FrameStore& store, std::uint64_t first, std::uint64_t end)
      : store_(&store), first_(first), end_(end < first ? first : end) {}

  iterator begin() const {
    if (store_ == nullptr || first_ == end_) return end();
    return iterator(store_, first_, store_->find(first_));
  }
  iterator end() const { return store_ == nullptr ? iterator() : iterator(store_, end_, nullptr); }
  std::uint64_t first() const { return first_; }
  std::uint64_t size() const { return end_ - first_; }
  bool empty() const { return first_ == end_; }

 private:
  const FrameStore* store_ = nullptr;
  std::uint64_t first_ = 0;
  std::uint64_t end_ = 0;
};

}  // namespace dravenil::core::transcript::deletion
