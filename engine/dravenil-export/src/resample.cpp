#include "dravenil-export/resample.h"

#include <variant>

#include <fmt/format.h>

#include "dravenil-audio/sinc_stream.h"

namespace dravenil::exporting::resample {

namespace {

// Appending to a vector cannot fail short of running out of memory, which
// the engine does not recover from anyway.
struct NoSinkError {};

auto append_to(std::vector<float>& out) {
  return [&out](std::span<const float> frames) -> std::expected<void, NoSinkError> {
    out.insert(out.end(), frames.begin(), frames.end());
    return {};
  };
}

core::Result<void> as_render_failure(const audio::StreamOutcome<NoSinkError>& outcome) {
  if (outcome) return {};
  const auto* failure = std::get_if<audio::ResampleFailure>(&outcome.error());
  return std::unexpected(core::EngineError::RenderFailed{
      fmt::format("the export's resampler failed: {}", failure ? failure->message : "the output was refused")});
}

}  // namespace

core::Result<Resampler> Resampler::make(std::uint32_t from_rate, std::uint32_t to_rate) {
  auto stream = audio::SincStream::make(from_rate, to_rate);
  if (!stream) return std::unexpected(core::EngineError::InvalidSetting{core::SettingName::output_rate});
  return Resampler(std::make_unique<audio::SincStream>(std::move(*stream)));
}

Resampler::Resampler(std::unique_ptr<audio::SincStream> stream) : stream_(std::move(stream)) {}
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;
Resampler::~Resampler() = default;

core::Result<void> Resampler::push(std::span<const float> input, std::vector<float>& out) {
  return as_render_failure(stream_->push(input, append_to(out)));
}

core::Result<void> Resampler::finish(std::vector<float>& out) {
  return as_render_failure(stream_->finish(append_to(out)));
}

std::uint64_t Resampler::total_in() const { return stream_->frames_in(); }
std::uint64_t Resampler::produced() const { return stream_->frames_out(); }
std::uint32_t Resampler::from_rate() const { return stream_->from_rate(); }
std::uint32_t Resampler::to_rate() const { return stream_->to_rate(); }

}  // namespace dravenil::exporting::resample
