#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace dravenil::audio {

// The length of n frames after conversion from `from` Hz to `to` Hz: n × to / from
// rounded to the nearest frame, halves up, saturating at the largest 64-bit value.
// A source rate of 0 counts as 1. Every prediction of a converted length uses this.
std::uint64_t converted_frames(std::uint64_t n, std::uint32_t from, std::uint32_t to);

// A failure of the converter itself; its display text is the message.
struct ResampleFailure {
  std::string message;
  bool operator==(const ResampleFailure&) const = default;
};

// The filter of a conversion from `from` Hz to `to` Hz: ratio = to / from, and
// the cutoff relative to the input's Nyquist frequency, following the output's
// lower Nyquist frequency when downsampling. Refuses ratios that are not above
// zero or lie outside 1/256 to 256.
struct SincFilter {
  double ratio = 1.0;
  float cutoff = 1.0f;
};
std::expected<SincFilter, ResampleFailure> sinc_filter(std::uint32_t from_rate, std::uint32_t to_rate);

// The outcome of a stream call: success, the converter's failure or the sink's
// failure, kept apart.
template <class E>
using StreamOutcome = std::expected<void, std::variant<ResampleFailure, E>>;

namespace detail {
class SincKernel;
// What a sink returns: std::expected<void, E>.
template <class Sink>
using SinkResult = std::invoke_result_t<Sink&, std::span<const float>>;
template <class Sink>
using SinkError = typename SinkResult<Sink>::error_type;
}  // namespace detail

// A streaming windowed-sinc converter of one mono stream between two fixed rates.
// Input arrives in pieces of any length and is converted in chunks of 1024 frames;
// output goes to a caller's sink, a callable taking std::span<const float> and
// returning std::expected<void, E>. Over the whole stream the sink receives exactly
// converted_frames(total input, from, to) frames, and the output starts without
// the half-filter delay.
//
// Calling order: one make, any number of push, one finish. After a failure the
// stream is not used again.
class SincStream {
 public:
  static constexpr std::size_t chunk_frames = 1024;

  static std::expected<SincStream, ResampleFailure> make(std::uint32_t from_rate, std::uint32_t to_rate);

  SincStream(SincStream&&) noexcept;
  SincStream& operator=(SincStream&&) noexcept;
  ~SincStream();

  template <class Sink>
  StreamOutcome<detail::SinkError<Sink>> push(std::span<const float> input, Sink&& sink);

  template <class Sink>
  StreamOutcome<detail::SinkError<Sink>> finish(Sink&& sink);

  std::uint64_t frames_in() const { return frames_in_; }
  std::uint64_t frames_out() const { return frames_out_; }
  std::uint32_t from_rate() const { return from_rate_; }
  std::uint32_t to_rate() const { return to_rate_; }

 private:
  SincStream(std::unique_ptr<detail::SincKernel> kernel, std::uint32_t from_rate, std::uint32_t to_rate);

  // Converts one chunk of exactly chunk_frames input frames into output_;
  // gives the number of frames written.
  std::expected<std::size_t, ResampleFailure> convert_chunk(const float* chunk);

  template <class Sink>
  StreamOutcome<detail::SinkError<Sink>> hand_out(std::size_t produced, std::uint64_t limit, Sink& sink);

  std::unique_ptr<detail::SincKernel> kernel_;
  std::vector<float> pending_;
  std::vector<float> output_;
  std::uint64_t frames_in_ = 0;
  std::uint64_t frames_out_ = 0;
  std::uint32_t from_rate_ = 0;
  std::uint32_t to_rate_ = 0;
};

template <class Sink>
StreamOutcome<detail::SinkError<Sink>> SincStream::hand_out(std::size_t produced, std::uint64_t limit, Sink& sink) {
  std::uint64_t e = produced;
  if (e > output_.size()) e = output_.size();
  if (e > limit - frames_out_) e = limit - frames_out_;
  if (e == 0) return {};
  frames_out_ += e;
  auto handed = sink(std::span<const float>(output_.data(), static_cast<std::size_t>(e)));
  if (!handed) {
    return std::unexpected(
        std::variant<ResampleFailure, detail::SinkError<Sink>>(std::in_place_index<1>, std::move(handed.error())));
  }
  return {};
}

template <class Sink>
StreamOutcome<detail::SinkError<Sink>> SincStream::push(std::span<const float> input, Sink&& sink) {
  using Outcome = StreamOutcome<detail::SinkError<Sink>>;
  frames_in_ += input.size();
  pending_.insert(pending_.end(), input.begin(), input.end());
  std::size_t consumed = 0;
  Outcome outcome;
  while (pending_.size() - consumed >= chunk_frames) {
    auto produced = convert_chunk(pending_.data() + consumed);
    consumed += chunk_frames;
    if (!produced) {
      outcome = std::unexpected(
          std::variant<ResampleFailure, detail::SinkError<Sink>>(std::in_place_index<0>, std::move(produced.error())));
      break;
    }
    outcome = hand_out(*produced, std::numeric_limits<std::uint64_t>::max(), sink);
    if (!outcome) break;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed));
  return outcome;
}

template <class Sink>
StreamOutcome<detail::SinkError<Sink>> SincStream::finish(Sink&& sink) {
  using Failure = std::variant<ResampleFailure, detail::SinkError<Sink>>;
  const std::uint64_t target = converted_frames(frames_in_, from_rate_, to_rate_);
  // The first flush round carries the leftover frames padded with silence;
  // later rounds are silence that pushes the held-back tail out.
  pending_.resize(chunk_frames, 0.0f);
  while (frames_out_ < target) {
    auto produced = convert_chunk(pending_.data());
    if (!produced) return std::unexpected(Failure(std::in_place_index<0>, produced.error()));
    if (*produced == 0) {
      return std::unexpected(Failure(std::in_place_index<0>, ResampleFailure{"the flush produced no frames"}));
    }
    auto outcome = hand_out(*produced, target, sink);
    if (!outcome) return outcome;
    std::fill(pending_.begin(), pending_.end(), 0.0f);
  }
  pending_.clear();
  return {};
}

}  // namespace dravenil::audio
