#include "dravenil-audio/peak_pyramid.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "dravenil-core/try.h"
#include "file_io.h"

namespace dravenil::audio {

namespace {

constexpr std::uint64_t block = std::uint64_t{1} << pyramid_first_level;
constexpr float inf = std::numeric_limits<float>::infinity();

// std::fmin/fmax give the number when one operand is NaN: the number-wins rule.
PeakPair merge(PeakPair a, PeakPair b) { return {std::fmin(a.min, b.min), std::fmax(a.max, b.max)}; }

void put_le(std::uint8_t* out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t get_le(const std::uint8_t* in, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | in[i];
  return v;
}

std::uint64_t ceil_div(std::uint64_t n, std::uint64_t d) { return n / d + (n % d != 0); }

// The extremes of a run of samples, NaNs passed over. The running values start
// at ±infinity and only ever take numbers, so `x < lo ? x : lo` is false for a
// NaN x and keeps lo: the number-wins rule without a library call, in a form
// the compiler turns into vector min/max. Eight lanes keep the chains short.
__attribute__((target_clones("avx2", "default"))) PeakPair block_extremes(std::span<const float> samples) {
  float lo[8], hi[8];
  for (int j = 0; j < 8; ++j) {
    lo[j] = inf;
    hi[j] = -inf;
  }
  std::size_t i = 0;
  for (; i + 8 <= samples.size(); i += 8) {
    for (std::size_t j = 0; j < 8; ++j) {
      const float x = samples[i + j];
      lo[j] = x < lo[j] ? x : lo[j];
      hi[j] = x > hi[j] ? x : hi[j];
    }
  }
  for (; i < samples.size(); ++i) {
    const float x = samples[i];
    lo[0] = x < lo[0] ? x : lo[0];
    hi[0] = x > hi[0] ? x : hi[0];
  }
  PeakPair out{inf, -inf};
  for (int j = 0; j < 8; ++j) out = merge(out, PeakPair{lo[j], hi[j]});
  return out;
}

}  // namespace

std::uint64_t PyramidHeader::pairs_at(std::uint64_t frames, std::uint32_t level) {
  return ceil_div(frames, std::uint64_t{1} << level);
}

std::uint64_t PyramidHeader::level_offset(std::uint64_t frames, std::uint32_t level) {
  std::uint64_t offset = pyramid_header_size;
  for (std::uint32_t k = pyramid_first_level; k < level; ++k) offset += 8 * pairs_at(frames, k);
  return offset;
}

std::uint64_t PyramidHeader::file_len(std::uint64_t frames) { return level_offset(frames, pyramid_last_level + 1); }

std::string PyramidHeader::ReadFailure::text() const {
  switch (kind) {
    case Kind::io:
      return error.message();
    case Kind::short_file:
      return "the file ends inside the 24-byte header";
    case Kind::wrong_magic:
      return "the header is not DVPY";
  }
  return {};
}

std::expected<PyramidHeader, PyramidHeader::ReadFailure> PyramidHeader::read_from(int fd) {
  using Kind = ReadFailure::Kind;
  std::uint8_t raw[pyramid_header_size];
  auto read = detail::read_exact_at(fd, 0, raw);
  if (!read) return std::unexpected(ReadFailure{Kind::io, read.error()});
  if (!*read) return std::unexpected(ReadFailure{Kind::short_file, {}});
  if (std::memcmp(raw, "DVPY", 4) != 0) return std::unexpected(ReadFailure{Kind::wrong_magic, {}});
  PyramidHeader h;
  h.version = static_cast<std::uint32_t>(get_le(raw + 4, 4));
  h.frames = get_le(raw + 8, 8);
  h.first_level = static_cast<std::uint32_t>(get_le(raw + 16, 4));
  h.last_level = static_cast<std::uint32_t>(get_le(raw + 20, 4));
  return h;
}

std::optional<PyramidHeader> checked_header(int fd, bool check_frames, std::uint64_t expected_frames) {
  auto header = PyramidHeader::read_from(fd);
  if (!header) return std::nullopt;
  auto size = detail::file_size(fd);
  if (!size) return std::nullopt;
  if (header->version != pyramid_version || header->first_level != pyramid_first_level ||
      header->last_level != pyramid_last_level) {
    return std::nullopt;
  }
  if (*size != header->file_len()) return std::nullopt;
  if (check_frames && header->frames != expected_frames) return std::nullopt;
  return *header;
}

PeakPair fold_samples(PeakPair into, std::span<const float> samples) { return merge(into, block_extremes(samples)); }

std::vector<PeakPair> fold_pairs(std::span<const PeakPair> pairs, std::size_t chunk) {
  std::vector<PeakPair> out;
  if (chunk == 0) return out;
  out.reserve(ceil_div(pairs.size(), chunk));
  for (std::size_t i = 0; i < pairs.size(); i += chunk) {
    PeakPair folded{inf, -inf};
    const std::size_t end = std::min(pairs.size(), i + chunk);
    for (std::size_t j = i; j < end; ++j) folded = merge(folded, pairs[j]);
    out.push_back(folded);
  }
  return out;
}

PyramidBuilder PyramidBuilder::with_frames(std::uint64_t expected_frames) {
  PyramidBuilder builder;
  builder.pairs_.reserve(static_cast<std::size_t>(ceil_div(expected_frames, block)));
  return builder;
}

PyramidBuilder PyramidBuilder::from_pairs(std::vector<PeakPair> pairs, std::uint64_t total) {
  PyramidBuilder builder;
  builder.pairs_ = std::move(pairs);
  builder.total_ = total;
  return builder;
}

void PyramidBuilder::push(std::span<const float> samples) {
  total_ += samples.size();
  std::size_t at = 0;
  while (at < samples.size()) {
    const std::size_t take = std::min<std::size_t>(samples.size() - at, static_cast<std::size_t>(block - in_block_));
    current_ = merge(current_, block_extremes(samples.subspan(at, take)));
    in_block_ += take;
    at += take;
    if (in_block_ == block) {
      pairs_.push_back(current_);
      current_ = {inf, -inf};
      in_block_ = 0;
    }
  }
}

std::expected<bool, std::error_code> PyramidBuilder::write_checked(ByteSink& sink, const std::function<bool()>& stop) {
  if (in_block_ != 0) {
    pairs_.push_back(current_);
    current_ = {inf, -inf};
    in_block_ = 0;
  }
  std::uint8_t header[pyramid_header_size];
  std::memcpy(header, "DVPY", 4);
  put_le(header + 4, pyramid_version, 4);
  put_le(header + 8, total_, 8);
  put_le(header + 16, pyramid_first_level, 4);
  put_le(header + 20, pyramid_last_level, 4);
  DRAVENIL_TRY(sink.write(header));

  std::vector<std::uint8_t> bytes;
  for (std::uint32_t level = pyramid_first_level; level <= pyramid_last_level; ++level) {
    if (stop()) return false;
    if (level > pyramid_first_level) pairs_ = fold_pairs(pairs_, 2);
    bytes.resize(pairs_.size() * 8);
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      put_le(&bytes[8 * i], std::bit_cast<std::uint32_t>(pairs_[i].min), 4);
      put_le(&bytes[8 * i + 4], std::bit_cast<std::uint32_t>(pairs_[i].max), 4);
    }
    DRAVENIL_TRY(sink.write(bytes));
  }
  return true;
}

std::expected<bool, std::error_code> PyramidBuilder::write_to(ByteSink& sink) {
  return write_checked(sink, [] { return false; });
}

}  // namespace dravenil::audio
