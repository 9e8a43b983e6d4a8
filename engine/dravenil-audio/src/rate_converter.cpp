#include "rate_converter.h"

#include <fmt/format.h>

namespace dravenil::audio {

using core::EngineError;

namespace {

EngineError cannot_resample(const std::filesystem::path& path, const ResampleFailure& failure) {
  return EngineError::MediaUnreadable{path.string(),
                                      fmt::format("cannot resample to the session rate: {}", failure.message)};
}

}  // namespace

core::Result<RateConverter> RateConverter::make(const std::filesystem::path& path, std::uint32_t source_rate,
                                                std::uint32_t session_rate) {
  if (source_rate == session_rate) return RateConverter(nullptr);
  auto stream = SincStream::make(source_rate, session_rate);
  if (!stream) return std::unexpected(cannot_resample(path, stream.error()));
  return RateConverter(std::make_unique<SincConverter>(SincConverter{path, std::move(*stream)}));
}

core::Result<void> RateConverter::reported(StreamOutcome<EngineError> outcome, const std::filesystem::path& path) {
  if (outcome) return {};
  if (auto* failure = std::get_if<ResampleFailure>(&outcome.error())) {
    return std::unexpected(cannot_resample(path, *failure));
  }
  return std::unexpected(std::get<EngineError>(std::move(outcome.error())));
}

}  // namespace dravenil::audio
