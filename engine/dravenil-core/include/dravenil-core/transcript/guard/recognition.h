#pragma once

// The audio a guarded window sends to speech recognition: long pauses and long
// non-speech sounds are cut out so the recognizer hears mostly speech. A
// Recognition records the kept source ranges with their places in the
// shortened audio, and maps the times the recognizer reports back onto the
// window. Positions are window frames, counted from the window's start.
// Durations become frames rounding halves to even.
//
// Building, by the guard's ownership walk: with k the end of the last removal
// (0 at first), for every removal [s, e) in window order keep [k, s) and set
// k = e; after the walk call finish(), which keeps [k, window length).

#include <cstdint>
#include <optional>
#include <vector>

#include "dravenil-core/frame_span.h"
#include "dravenil-core/token_kind.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript::guard {

struct KeptRange {
  Frames source_start;
  Frames source_end;
  // Where the range begins in the shortened audio.
  Frames offset;
  friend bool operator==(const KeptRange&, const KeptRange&) = default;
};

class Recognition {
 public:
  // `start` and `length` place the window on the track's timeline.
  Recognition(Frames start, Frames length, std::uint32_t rate);

  // What to remove of a pause or sound [start, end) of the window; nothing for
  // words, fillers, short pauses and sounds of at most a second.
  std::optional<FrameSpan> cut(FrameSpan range, TokenKind kind) const;

  // Appends [a, b) to the kept audio; an empty range is ignored.
  void keep(FrameSpan range);

  // Keeps the rest of the window after the last removal ending at `last_end`.
  void finish(Frames last_end);

  // The window range that [a, b) of the shortened audio came from; a word that
  // runs past the end of a kept range is cut at that range's end.
  std::optional<FrameSpan> restore(FrameSpan range) const;

  void add_pause(FrameSpan pause) { pauses_.push_back(pause); }
  const std::vector<FrameSpan>& pauses() const { return pauses_; }
  const std::vector<KeptRange>& kept() const { return kept_; }
  Frames window_start() const { return start_; }
  Frames window_length() const { return length_; }
  // The length of the shortened audio.
  Frames total() const;

 private:
  std::vector<FrameSpan> pauses_;
  std::vector<KeptRange> kept_;
  Frames start_;
  Frames length_;
  std::uint32_t rate_;
  Frames margin_;
};

}  // namespace dravenil::core::transcript::guard
