#pragma once

// Units of time and the small bounded numbers of the engine: sample frames,
// sample rates, fades, recognition confidences and speaker slots.

#include <compare>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "dravenil-core/json.h"
#include "dravenil-core/plain_formatter.h"
#include "dravenil-core/saturating.h"

#include <fmt/core.h>

namespace dravenil::core {

// A count or position of sample frames at the project's rate (one frame is
// one sample of every channel). Spans of frames are half-open.
//
// + and - wrap like the unsigned number they hold; arithmetic on limits uses
// the saturating forms, which stop at 0 and at the largest value.
struct Frames {
  std::uint64_t value = 0;

  static constexpr Frames max() { return Frames{std::numeric_limits<std::uint64_t>::max()}; }

  constexpr Frames saturating_add(Frames other) const { return Frames{sat_add(value, other.value)}; }
  constexpr Frames saturating_sub(Frames other) const { return Frames{sat_sub(value, other.value)}; }

  friend constexpr Frames operator+(Frames a, Frames b) { return Frames{a.value + b.value}; }
  friend constexpr Frames operator-(Frames a, Frames b) { return Frames{a.value - b.value}; }
  constexpr Frames& operator+=(Frames b) {
    value += b.value;
    return *this;
  }
  constexpr Frames& operator-=(Frames b) {
    value -= b.value;
    return *this;
  }

  friend constexpr auto operator<=>(const Frames&, const Frames&) = default;
};

// Samples per second.
struct SampleRate {
  std::uint32_t value = 0;
  friend constexpr auto operator<=>(const SampleRate&, const SampleRate&) = default;
};

// A duration in seconds as frames at `rate`: rate × seconds rounded to the
// nearest frame, halves away from zero; a negative or not-a-number result is
// 0 and one beyond the range is the largest value.
Frames frames_from_seconds(double seconds, SampleRate rate);

// Refusals of the unit constructors.
struct UnitsError {
  enum class Kind { odd_fade, speaker_slot };
  Kind kind;
  std::uint64_t value;

  // "fade of {n} frames is odd; fades must be even" or
  // "speaker slot {n} is not 0…7".
  std::string message() const;
  friend bool operator==(const UnitsError&, const UnitsError&) = default;
};

// The length of a cut's crossfade: always an even number of frames.
class Fade {
 public:
  constexpr Fade() = default;

  // Refuses an odd count.
  static std::expected<Fade, UnitsError> make(Frames frames);

  // A crossfade of `seconds` at `rate`: frames_from_seconds, then an odd
  // count is raised by one (the largest count is odd and is lowered instead).
  static Fade from_seconds(double seconds, SampleRate rate);

  constexpr Frames frames() const { return frames_; }

  friend constexpr auto operator<=>(const Fade&, const Fade&) = default;

 private:
  constexpr explicit Fade(Frames frames) : frames_(frames) {}
  Frames frames_;
};

// A recognition confidence, from 0 to 1, both ends included.
class Confidence {
 public:
  constexpr Confidence() = default;

  // Refuses anything outside [0, 1], not-a-number included.
  static std::optional<Confidence> make(float value);

  constexpr float value() const { return value_; }

  friend constexpr auto operator<=>(const Confidence&, const Confidence&) = default;

 private:
  constexpr explicit Confidence(float value) : value_(value) {}
  float value_ = 0.0F;
};

// The slot number (0 to 7) of a speaker within one speaker-detection run.
class SpeakerSlot {
 public:
  static constexpr std::uint8_t count = 8;

  constexpr SpeakerSlot() = default;

  // Refuses 8 and above.
  static std::expected<SpeakerSlot, UnitsError> make(std::uint64_t slot);

  constexpr std::uint8_t value() const { return value_; }

  friend constexpr auto operator<=>(const SpeakerSlot&, const SpeakerSlot&) = default;

 private:
  constexpr explicit SpeakerSlot(std::uint8_t value) : value_(value) {}
  std::uint8_t value_ = 0;
};

// JSON: Frames, SampleRate and Fade as unsigned numbers of their width (a
// fade read odd is refused with the UnitsError message); a SpeakerSlot as an
// integer from 0 to 7; a Confidence as a number from 0 to 1, written in the
// shortest form that reads back as the same single-precision value.
void to_json(json::Value& out, const Frames& frames);
json::Result<Frames> from_json(const json::Node& node, std::type_identity<Frames>);
void to_json(json::Value& out, const SampleRate& rate);
json::Result<SampleRate> from_json(const json::Node& node, std::type_identity<SampleRate>);
void to_json(json::Value& out, const Fade& fade);
json::Result<Fade> from_json(const json::Node& node, std::type_identity<Fade>);
void to_json(json::Value& out, const Confidence& confidence);
json::Result<Confidence> from_json(const json::Node& node, std::type_identity<Confidence>);
void to_json(json::Value& out, const SpeakerSlot& slot);
json::Result<SpeakerSlot> from_json(const json::Node& node, std::type_identity<SpeakerSlot>);

}  // namespace dravenil::core

template <>
struct std::hash<dravenil::core::Frames> {
  std::size_t operator()(dravenil::core::Frames f) const noexcept { return std::hash<std::uint64_t>{}(f.value); }
};
template <>
struct std::hash<dravenil::core::SampleRate> {
  std::size_t operator()(dravenil::core::SampleRate r) const noexcept { return std::hash<std::uint32_t>{}(r.value); }
};
template <>
struct std::hash<dravenil::core::Fade> {
  std::size_t operator()(dravenil::core::Fade f) const noexcept { return std::hash<std::uint64_t>{}(f.frames().value); }
};
template <>
struct std::hash<dravenil::core::SpeakerSlot> {
  std::size_t operator()(dravenil::core::SpeakerSlot s) const noexcept { return std::hash<std::uint8_t>{}(s.value()); }
};

// Text forms: "{n} frames", "{n} Hz"; a fade shows as its frames; a slot and a
// confidence as their numbers.
template <>
struct fmt::formatter<dravenil::core::Frames> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(dravenil::core::Frames f, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{} frames", f.value);
  }
};
template <>
struct fmt::formatter<dravenil::core::SampleRate> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(dravenil::core::SampleRate r, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{} Hz", r.value);
  }
};
template <>
struct fmt::formatter<dravenil::core::Fade> : fmt::formatter<dravenil::core::Frames> {
  template <class Ctx>
  auto format(dravenil::core::Fade f, Ctx& ctx) const {
    return fmt::formatter<dravenil::core::Frames>::format(f.frames(), ctx);
  }
};
template <>
struct fmt::formatter<dravenil::core::SpeakerSlot> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(dravenil::core::SpeakerSlot s, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", unsigned{s.value()});
  }
};
template <>
struct fmt::formatter<dravenil::core::Confidence> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(dravenil::core::Confidence c, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", c.value());
  }
};
