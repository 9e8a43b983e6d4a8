#include "dravenil-core/transcript/pauses/transcript_settings.h"

namespace dravenil::core::transcript::pauses {
namespace {

// The margin by which a long pause must outlast the natural gap.
Frames margin(SampleRate rate) { return frames_from_seconds(0.02, rate); }

}  // namespace

Result<void> TranscriptSettings::validate(SampleRate rate) const {
  if (natural_gap > frames_from_seconds(2.0, rate))
    return std::unexpected(EngineError::InvalidSetting{SettingName::natural_gap});
  if (long_pause < frames_from_seconds(0.5, rate) || long_pause > frames_from_seconds(30.0, rate))
    return std::unexpected(EngineError::InvalidSetting{SettingName::long_pause});
  if (long_pause <= natural_gap.saturating_add(margin(rate)))
    return std::unexpected(EngineError::InvalidSetting{SettingName::long_pause});
  return {};
}

bool long_enough(Frames duration, const TranscriptSettings& settings, SampleRate rate) {
  return duration >= settings.long_pause && duration >= settings.natural_gap.saturating_add(margin(rate));
}

}  // namespace dravenil::core::transcript::pauses
