#pragma once

// The records of range play: a range of the programme played in a loop (the
// range, then a gap of silence, again and again), where a range command
// begins, and what the transport reports about the range it plays.

#include <cstdint>
#include <optional>
#include <variant>

namespace dravenil::audio {

// Programme frames; `end` is exclusive.
struct PlayRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t gap = 0;

  friend bool operator==(const PlayRange&, const PlayRange&) = default;
};

// The range the playhead is in, in a position report. `repeats` counts the
// cycles completed; it is already one higher while the playhead is in the gap.
struct RangeStatus {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t gap = 0;
  std::uint64_t repeats = 0;

  friend bool operator==(const RangeStatus&, const RangeStatus&) = default;
};

// Where the audible range was some frames ago: the range and the programme
// frame heard then (the range start while the gap was heard).
struct RangeRest {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t gap = 0;
  std::uint64_t frame = 0;

  friend bool operator==(const RangeRest&, const RangeRest&) = default;
};

// Where a range command begins.
struct RangeAt {
  // From the range start, nothing queued.
  struct Now {
    friend bool operator==(const Now&, const Now&) = default;
  };
  // From `from` inside the range, with `then` queued as the next range.
  struct Resume {
    std::uint64_t from = 0;
    std::optional<PlayRange> then;
    friend bool operator==(const Resume&, const Resume&) = default;
  };
  // At the end of the cycle already playing, if a range plays; else as Now.
  struct Wrap {
    friend bool operator==(const Wrap&, const Wrap&) = default;
  };

  std::variant<Now, Resume, Wrap> at;

  friend bool operator==(const RangeAt&, const RangeAt&) = default;
};

}  // namespace dravenil::audio
