#pragma once

// The cache build's rate conversion: a pass-through when the media already runs
// at the session rate, else a windowed-sinc stream whose failures become the
// engine's error for the media file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "dravenil-audio/sinc_stream.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::audio {

// Sinks are callables taking std::span<const float> and returning
// core::Result<void>; their failure comes back unchanged.
class RateConverter {
 public:
  // MediaUnreadable "cannot resample to the session rate: {}" when the
  // converter refuses the rates.
  static core::Result<RateConverter> make(const std::filesystem::path& path, std::uint32_t source_rate,
                                          std::uint32_t session_rate);

  bool pass_through() const { return converter_ == nullptr; }

  template <class Sink>
  core::Result<void> push(std::span<const float> block, Sink&& sink) {
    if (!converter_) return sink(block);
    return reported(converter_->stream.push(block, sink), converter_->path);
  }

  template <class Sink>
  core::Result<void> finish(Sink&& sink) {
    if (!converter_) return {};
    return reported(converter_->stream.finish(sink), converter_->path);
  }

 private:
  struct SincConverter {
    std::filesystem::path path;
    SincStream stream;
  };

  explicit RateConverter(std::unique_ptr<SincConverter> converter) : converter_(std::move(converter)) {}

  // A converter failure becomes MediaUnreadable for the path; a sink failure
  // and success pass through.
  static core::Result<void> reported(StreamOutcome<core::EngineError> outcome, const std::filesystem::path& path);

  std::unique_ptr<SincConverter> converter_;
};

}  // namespace dravenil::audio
