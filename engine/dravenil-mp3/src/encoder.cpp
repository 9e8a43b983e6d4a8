#include "dravenil-mp3/encoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace dravenil::mp3 {

namespace {

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t four_bytes = std::uint64_t{1} << 32;
// The encoder delay plus the decoder's own 529 samples.
constexpr std::uint64_t lead = 1057;
// Frames the rate loops may leave pending in the reservoir, on top of those a
// call completes: the bound of the output reservation.
constexpr std::uint64_t reservation_slack = 8;
constexpr float reservoir_factor = 0.2f;

bool accepted(EncoderConfig config) {
  if (config.stereo) return config.bitrate_index >= 2 && config.bitrate_index <= 4;
  return config.bitrate_index <= 2;
}

float clean_sample(float value) {
  if (!std::isfinite(value)) return 0.0f;
  return std::clamp(value, -1.0f, 1.0f);
}

bool multiply_overflows(std::uint64_t a, std::uint64_t b) { return b != 0 && a > u64_max / b; }

}  // namespace

Mp3Encoder::Mp3Encoder(EncoderConfig config) : stats_(0), config_(config) {
  header_.bitrate = 64u + 32u * config.bitrate_index;
  header_.sample_rate = config.rate48 ? 48000 : 44100;
  header_.mode = config.stereo ? 0 : 2;
  header_.padding = false;
  header_.original = true;
  info_length_ = header_.frame_length();
  stats_ = codec::encode::lametag::TagStats(info_length_);
  bytes_ = info_length_;
}

std::expected<Mp3Encoder, Mp3EncoderError> Mp3Encoder::make(EncoderConfig config) {
  if (!accepted(config)) return std::unexpected(UnsupportedConfig{config});
  try {
    return Mp3Encoder(config);
  } catch (const std::bad_alloc&) {
    return std::unexpected(AllocationFailed{});
  }
}

std::uint64_t Mp3Encoder::frame_count(std::uint64_t samples) {
  return std::max<std::uint64_t>((samples + lead + samples_per_frame - 1) / samples_per_frame, 2);
}

std::expected<std::uint64_t, Mp3EncoderError> Mp3Encoder::check_lengths(std::uint64_t total) const {
  if (total > u64_max - lead - (samples_per_frame - 1)) return std::unexpected(LengthOverflow{});
  const std::uint64_t n = frame_count(total);
  const std::uint64_t product = std::uint64_t{header_.bitrate} * 144000u;
  const std::uint64_t q = product / header_.sample_rate;
  const std::uint64_t r = product % header_.sample_rate;
  if (multiply_overflows(n, q) || multiply_overflows(n, r)) return std::unexpected(LengthOverflow{});
  const std::uint64_t whole = n * q;
  const std::uint64_t audio = whole + n * r / header_.sample_rate;
  if (audio < whole) return std::unexpected(LengthOverflow{});
  if (n >= four_bytes || audio >= four_bytes - info_length_) return std::unexpected(LengthOverflow{});
  // The tail padding must fit the Info frame's 12-bit field.
  if (n * samples_per_frame - total - lead >= 3567) return std::unexpected(CodecInvariant{"gapless tail"});
  return n;
}

std::expected<void, Mp3EncoderError> Mp3Encoder::reserve(std::vector<std::uint8_t>& out, std::uint64_t frames) {
  const std::uint64_t per_frame = std::uint64_t{info_length_} + 1;
  if (frames > u64_max - reservation_slack || multiply_overflows(frames + reservation_slack, per_frame) ||
      out.size() > u64_max - (frames + reservation_slack) * per_frame) {
    failed_ = true;
    return std::unexpected(LengthOverflow{});
  }
  const std::uint64_t wanted = out.size() + (frames + reservation_slack) * per_frame;
  try {
    if (wanted > out.max_size()) throw std::bad_alloc();
    out.reserve(static_cast<std::size_t>(wanted));
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return std::unexpected(AllocationFailed{});
  } catch (const std::length_error&) {
    failed_ = true;
    return std::unexpected(AllocationFailed{});
  }
  return {};
}

std::expected<void, Mp3EncoderError> Mp3Encoder::encode(std::span<const float> left,
                                                        std::optional<std::span<const float>> right,
                                                        std::vector<std::uint8_t>& out) {
  if (failed_) return std::unexpected(InvalidState{});
  if (config_.stereo ? (!right || right->size() != left.size()) : right.has_value()) {
    std::optional<std::uint64_t> right_length;
    if (right) right_length = right->size();
    return std::unexpected(ChannelMismatch{left.size(), right_length});
  }
  if (left.size() > u64_max - samples_) return std::unexpected(LengthOverflow{});
  const std::uint64_t total = samples_ + left.size();
  if (auto checked = check_lengths(total); !checked) return std::unexpected(checked.error());
  if (left.empty()) return {};
  if (auto reserved = reserve(out, (fill_ + left.size()) / samples_per_frame); !reserved) return reserved;
  samples_ = total;

  const unsigned channels = config_.stereo ? 2 : 1;
  for (std::size_t i = 0; i < left.size(); ++i) {
    input_[0][fill_] = clean_sample(left[i]);
    if (channels == 2) input_[1][fill_] = clean_sample((*right)[i]);
    if (++fill_ == samples_per_frame) {
      if (auto done = frame(out); !done) return done;
    }
  }
  return {};
}

std::expected<void, Mp3EncoderError> Mp3Encoder::frame(std::vector<std::uint8_t>& out) {
  const std::uint32_t remainder = (header_.bitrate * 144000u) % header_.sample_rate;
  padding_acc_ += remainder;
  codec::header::FrameHeader header = header_;
  if (padding_acc_ >= header_.sample_rate) {
    header.padding = true;
    padding_acc_ -= header_.sample_rate;
  }
  const unsigned channels = config_.stereo ? 2 : 1;
  auto frames = codec_.encode_frame_streaming(header, input_[0], input_[1], channels, reservoir_factor);
  if (!frames) {
    failed_ = true;
    return std::unexpected(CodecInvariant{frames.error()});
  }
  frames_encoded_ += 1;
  fill_ = 0;
  return emit(*frames, out);
}

std::expected<void, Mp3EncoderError> Mp3Encoder::emit(const codec::encode::streaming::Frames& frames,
                                                      std::vector<std::uint8_t>& out) {
  for (const auto& bytes : frames) {
    if (auto added = stats_.add_frame(bytes); !added) {
      failed_ = true;
      return std::unexpected(CodecInvariant{added.error()});
    }
    if (bytes.size() > u64_max - bytes_) {
      failed_ = true;
      return std::unexpected(LengthOverflow{});
    }
    bytes_ += bytes.size();
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return {};
}

std::expected<EncodeSummary, Mp3EncoderError> Mp3Encoder::finish(std::vector<std::uint8_t>& out) && {
  if (failed_) return std::unexpected(InvalidState{});
  failed_ = true;  // spent, whatever happens below
  const auto checked = check_lengths(samples_);
  if (!checked) return std::unexpected(checked.error());
  const std::uint64_t n = *checked;
  if (auto reserved = reserve(out, n - std::min(n, frames_encoded_)); !reserved)
    return std::unexpected(reserved.error());
  while (frames_encoded_ < n) {
    for (auto& channel : input_) std::fill(channel.begin() + static_cast<std::ptrdiff_t>(fill_), channel.end(), 0.0f);
    if (auto done = frame(out); !done) return std::unexpected(done.error());
  }
  if (auto done = emit(codec_.reservoir().finish(), out); !done) return std::unexpected(done.error());

  const std::uint64_t product = std::uint64_t{header_.bitrate} * 144000u;
  const std::uint64_t audio =
      n * (product / header_.sample_rate) + n * (product % header_.sample_rate) / header_.sample_rate;
  if (stats_.frames() != n || stats_.bytes() != info_length_ + audio) {
    return std::unexpected(CodecInvariant{"final counters"});
  }
  const auto padding = static_cast<std::uint32_t>(n * samples_per_frame - samples_ - delay);
  auto info = codec::encode::lametag::tag_frame(header_, stats_, delay, padding);
  if (!info) return std::unexpected(CodecInvariant{info.error()});
  if (info->size() != info_length_) return std::unexpected(CodecInvariant{"Info length"});

  EncodeSummary summary;
  summary.info_frame = std::move(*info);
  summary.frames = n;
  summary.bytes = info_length_ + audio;
  summary.samples = samples_;
  summary.delay = delay;
  summary.padding = padding;
  return summary;
}

}  // namespace dravenil::mp3
