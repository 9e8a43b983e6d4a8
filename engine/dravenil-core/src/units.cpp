#include "dravenil-core/units.h"

#include "dravenil-core/try.h"

#include <cmath>

#include <fmt/core.h>

namespace dravenil::core {

Frames frames_from_seconds(double seconds, SampleRate rate) {
  double frames = std::round(static_cast<double>(rate.value) * seconds);
  if (!(frames > 0.0)) return Frames{0};  // negative, zero or not a number
  // 2^64 is the first double beyond the range.
  if (frames >= 18446744073709551616.0) return Frames::max();
  return Frames{static_cast<std::uint64_t>(frames)};
}

std::string UnitsError::message() const {
  switch (kind) {
    case Kind::odd_fade:
      return fmt::format("fade of {} is odd; fades must be even", Frames{value});
    case Kind::speaker_slot:
      return fmt::format("speaker slot {} is not 0\u20267", value);
  }
  return {};
}

std::expected<Fade, UnitsError> Fade::make(Frames frames) {
  if (frames.value % 2 != 0) return std::unexpected(UnitsError{UnitsError::Kind::odd_fade, frames.value});
  return Fade(frames);
}

Fade Fade::from_seconds(double seconds, SampleRate rate) {
  Frames frames = frames_from_seconds(seconds, rate);
  if (frames.value % 2 != 0) frames = frames == Frames::max() ? Frames{frames.value - 1} : Frames{frames.value + 1};
  return Fade(frames);
}

std::optional<Confidence> Confidence::make(float value) {
  if (!(value >= 0.0F && value <= 1.0F)) return std::nullopt;  // refuses not-a-number too
  return Confidence(value);
}

std::expected<SpeakerSlot, UnitsError> SpeakerSlot::make(std::uint64_t slot) {
  if (slot >= count) return std::unexpected(UnitsError{UnitsError::Kind::speaker_slot, slot});
  return SpeakerSlot(static_cast<std::uint8_t>(slot));
}

}  // namespace dravenil::core

namespace dravenil::core {

void to_json(json::Value& out, const Frames& frames) { json::write(out, frames.value); }

json::Result<Frames> from_json(const json::Node& node, std::type_identity<Frames>) {
  return json::read_wrapped<Frames, std::uint64_t>(node);
}

void to_json(json::Value& out, const SampleRate& rate) { json::write(out, rate.value); }

json::Result<SampleRate> from_json(const json::Node& node, std::type_identity<SampleRate>) {
  return json::read_wrapped<SampleRate, std::uint32_t>(node);
}

void to_json(json::Value& out, const Fade& fade) { json::write(out, fade.frames()); }

json::Result<Fade> from_json(const json::Node& node, std::type_identity<Fade>) {
  const Frames frames = DRAVENIL_TRY(json::read<Frames>(node));
  auto fade = Fade::make(frames);
  if (!fade) return std::unexpected(node.error(fade.error().message()));
  return *fade;
}

void to_json(json::Value& out, const Confidence& confidence) { json::write(out, confidence.value()); }

json::Result<Confidence> from_json(const json::Node& node, std::type_identity<Confidence>) {
  const float value = DRAVENIL_TRY(json::read<float>(node));
  auto confidence = Confidence::make(value);
  if (!confidence) return std::unexpected(node.invalid_value("a confidence from 0 to 1"));
  return *confidence;
}

void to_json(json::Value& out, const SpeakerSlot& slot) { json::write(out, std::uint8_t{slot.value()}); }

json::Result<SpeakerSlot> from_json(const json::Node& node, std::type_identity<SpeakerSlot>) {
  const std::uint64_t n = DRAVENIL_TRY(json::read<std::uint64_t>(node));
  auto slot = SpeakerSlot::make(n);
  if (!slot) return std::unexpected(node.error(slot.error().message()));
  return *slot;
}

}  // namespace dravenil::core
