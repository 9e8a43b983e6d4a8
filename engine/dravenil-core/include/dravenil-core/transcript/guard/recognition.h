#pragma once

// What one track's recogniser hears in a guarded transcription, and how a
// position in that audio maps back to the track. Every range here is
// relative to the plan's origin, and the track's audio source is read in the
// same frame space.
//
// The recogniser's audio is the kept pieces laid end to end; a plan without
// pieces (none asked for) is the stretch itself. Foreign ranges (another
// speaker's turn) are muted when read, with raised-cosine ramps one cell long
// inside each edge, except at the edges of the stretch.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace dravenil::core::transcript::guard {

// The track's audio, as the session's audio cache serves it.
class TrackAudio {
 public:
  virtual ~TrackAudio() = default;
  // Fills `out` with the samples from `frame` on.
  virtual Result<void> read(Frames frame, std::span<float> out) = 0;
};

// How a cell relates to one track.
enum class CellState : std::uint8_t {
  own,      // the track alone owns it
  shared,   // the track owns it with another
  foreign,  // somebody else speaks
  quiet,    // nobody speaks
};

struct Recognition {
  struct Keep {
    Frames start;
    Frames end;
    // Where the piece begins in the recogniser's audio.
    Frames position;
    friend bool operator==(const Keep&, const Keep&) = default;
  };
  using Range = std::pair<Frames, Frames>;

  std::vector<Range> foreign;
  std::vector<Keep> keeps;
  Frames origin;
  Frames length;
  // The length of the recogniser's audio.
  Frames total;
  // A tenth of a second at the rate, halves to even.
  Frames cell;

  // The part of a run of cells of one state to leave out of the recogniser's
  // audio: the middle of a silence longer than a second (half a second stays
  // at each end), or of a foreign turn of at least 0.3 s (a cell and a half
  // stays at inner ends, half a cell at the stretch's ends).
  std::optional<Range> cut(Range run, CellState state, SampleRate rate) const;
  // Appends [start, end) after the last piece; an empty range is ignored.
  void keep(Frames start, Frames end);
  // The track frames (from the origin) of recogniser positions [a, b),
  // clipped to the piece that holds a.
  std::optional<Range> restore(Frames a, Frames b) const;

  // Fills `out` from recogniser position `position`. A read past `total` is
  // an invalid range; the source's errors pass through.
  Result<void> read_into(Frames position, std::span<float> out, TrackAudio& source) const;
  // The track from `frame` with foreign speech muted.
  Result<void> read_source(Frames frame, std::span<float> out, TrackAudio& source) const;
};

}  // namespace dravenil::core::transcript::guard
