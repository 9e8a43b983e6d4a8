#include "dravenil-audio/pyramid_patch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "file_io.h"

namespace dravenil::audio {

namespace {

constexpr std::uint64_t patch_block = std::uint64_t{1} << pyramid_first_level;
// Pairs read at once when the old level 8 is loaded (64 KiB).
constexpr std::uint64_t patch_pairs_per_read = 8192;
// Samples read at once when a whole file is folded (1 MiB).
constexpr std::uint64_t fold_samples_per_read = 262144;
constexpr PeakPair patch_empty{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};

class PatchCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "pyramid patch"; }
  std::string message(int value) const override {
    switch (static_cast<PyramidPatchError>(value)) {
      case PyramidPatchError::unusable:
        return "pyramid unusable";
      case PyramidPatchError::short_file:
        return "the sample file ends before the frames it must hold";
    }
    return "pyramid patch failure";
  }
};

float float_le(const std::uint8_t* in) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | in[i];
  return std::bit_cast<float>(bits);
}

// Reads `count` little-endian floats at byte `offset`.
std::expected<void, std::error_code> read_floats(int fd, std::uint64_t offset, std::span<float> out,
                                                 std::vector<std::uint8_t>& raw) {
  raw.resize(out.size() * 4);
  auto read = detail::read_exact_at(fd, offset, raw);
  if (!read) return std::unexpected(read.error());
  if (!*read) return std::unexpected(make_error_code(PyramidPatchError::short_file));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = float_le(&raw[4 * i]);
  return {};
}

}  // namespace

const std::error_category& pyramid_patch_category() {
  static const PatchCategory category;
  return category;
}

std::error_code make_error_code(PyramidPatchError error) { return {static_cast<int>(error), pyramid_patch_category()}; }

PyramidPatch::PyramidPatch(std::vector<PeakPair> pairs, std::uint64_t frames, UniqueFd samples,
                           std::uint64_t bytes_read)
    : pairs_(std::move(pairs)), frames_(frames), bytes_read_(bytes_read), samples_(std::move(samples)) {}

std::expected<PyramidPatch, std::error_code> PyramidPatch::open(const std::filesystem::path& pyramid,
                                                                const std::filesystem::path& samples,
                                                                std::uint64_t frames) {
  auto old = detail::open_read(pyramid);
  if (!old) return std::unexpected(old.error());
  if (!checked_header(old->get(), true, frames)) return std::unexpected(make_error_code(PyramidPatchError::unusable));

  const std::uint64_t count = PyramidHeader::pairs_at(frames, pyramid_first_level);
  std::vector<PeakPair> pairs(static_cast<std::size_t>(count));
  std::vector<float> values;
  std::vector<std::uint8_t> raw;
  for (std::uint64_t at = 0; at < count; at += patch_pairs_per_read) {
    const std::uint64_t n = std::min(patch_pairs_per_read, count - at);
    values.resize(static_cast<std::size_t>(2 * n));
    if (auto read = read_floats(old->get(), pyramid_header_size + 8 * at, values, raw); !read) {
      return std::unexpected(read.error());
    }
    for (std::uint64_t i = 0; i < n; ++i) pairs[at + i] = PeakPair{values[2 * i], values[2 * i + 1]};
  }

  auto sample_file = detail::open_read(samples);
  if (!sample_file) return std::unexpected(sample_file.error());
  return PyramidPatch(std::move(pairs), frames, std::move(*sample_file), pyramid_header_size + 8 * count);
}

std::uint64_t PyramidPatch::block_end(std::uint64_t block) const {
  return std::min(frames_, (block + 1) * patch_block);
}

void PyramidPatch::give_up() {
  usable_ = false;
  pending_.reset();
}

bool PyramidPatch::fold_at(std::uint64_t first, std::span<const float> samples) {
  std::uint64_t position = first;
  while (!samples.empty()) {
    const std::uint64_t block = position / patch_block;
    // Only a block already folded up to here, or a fresh block from its first
    // frame, can be joined: anything else would mix old and new extremes.
    if (pending_ ? (pending_->block != block || pending_->position != position) : position % patch_block != 0) {
      give_up();
      return false;
    }
    const std::uint64_t end = block_end(block);
    if (end <= position) {
      give_up();
      return false;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), end - position));
    const PeakPair folded = fold_samples(pending_ ? pending_->pair : patch_empty, samples.first(take));
    samples = samples.subspan(take);
    position += take;
    if (position < end) {
      pending_ = Pending{block, folded, position};
      continue;
    }
    if (block >= pairs_.size()) {
      give_up();
      return false;
    }
    pairs_[static_cast<std::size_t>(block)] = folded;
    pending_.reset();
  }
  return true;
}

std::expected<void, std::error_code> PyramidPatch::refold(std::uint64_t a, std::uint64_t b) {
  if (a >= b) return {};
  std::vector<float> samples(static_cast<std::size_t>(b - a));
  std::vector<std::uint8_t> raw;
  if (auto read = read_floats(samples_.get(), 4 * a, samples, raw); !read) return read;
  bytes_read_ += 4 * (b - a);
  fold_at(a, samples);
  return {};
}

std::expected<void, std::error_code> PyramidPatch::write(std::uint64_t first, std::span<const float> samples) {
  if (samples.empty() || !usable_) return {};
  if (last_end_ && first < *last_end_) {
    // A write going back: the blocks behind us were already stored.
    give_up();
    return {};
  }
  if (!last_end_ || first != *last_end_) {
    ++seeks_;
    bool joined = false;
    if (pending_) {
      const std::uint64_t end = block_end(pending_->block);
      if (first < end) {
        if (auto gap = refold(pending_->position, first); !gap) return gap;
        joined = true;
      } else if (auto rest = refold(pending_->position, end); !rest) {
        return rest;
      }
    }
    if (!joined && usable_) {
      std::uint64_t from = first / patch_block * patch_block;
      if (last_end_ && *last_end_ > from) from = *last_end_;
      if (auto head = refold(from, first); !head) return head;
    }
  }
  if (usable_) fold_at(first, samples);
  last_end_ = first + samples.size();
  return {};
}

std::expected<void, std::error_code> PyramidPatch::close() {
  if (!pending_) return {};
  return refold(pending_->position, block_end(pending_->block));
}

std::optional<PyramidBuilder> PyramidPatch::into_builder() && {
  samples_.reset();
  if (!usable_ || pending_) return std::nullopt;
  return PyramidBuilder::from_pairs(std::move(pairs_), frames_);
}

std::expected<std::optional<PyramidBuilder>, std::error_code> fold_file(int samples, std::uint64_t frames,
                                                                        const std::function<bool()>& stop,
                                                                        std::uint64_t& bytes) {
  PyramidBuilder builder = PyramidBuilder::with_frames(frames);
  std::vector<float> chunk;
  std::vector<std::uint8_t> raw;
  for (std::uint64_t at = 0; at < frames; at += fold_samples_per_read) {
    if (stop()) return std::nullopt;
    chunk.resize(static_cast<std::size_t>(std::min(fold_samples_per_read, frames - at)));
    if (auto read = read_floats(samples, 4 * at, chunk, raw); !read) return std::unexpected(read.error());
    bytes += 4 * chunk.size();
    builder.push(chunk);
  }
  return builder;
}

}  // namespace dravenil::audio
