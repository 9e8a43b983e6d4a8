#pragma once

// The cut list of one source time line and the playlist it compiles into:
// the kept source ranges in output order and the joins where the output
// passes over a cut.

#include <span>
#include <vector>

#include "dravenil-core/cut.h"
#include "dravenil-core/units.h"

namespace dravenil::core::edl {

// A half-open range [start, end) of source frames that the output keeps.
struct KeptRange {
  Frames start;
  Frames end;

  friend constexpr bool operator==(const KeptRange&, const KeptRange&) = default;
};

// Where the output passes over one cut. The crossfade is centred on the
// output point where the two kept ranges meet, so it begins `at`, half its
// length before that point: the outgoing source plays on from
// source_start − length/2 into the cut, the incoming one starts length/2
// frames before source_end.
struct Join {
  Frames at;            // output frame where the crossfade begins
  Frames source_start;  // the cut's start: where the range before it ends
  Frames source_end;    // the cut's end: where the range after it begins
  Frames length;        // crossfade length, always even; 0 is a hard join

  friend constexpr bool operator==(const Join&, const Join&) = default;
};

// The leading joins that a playlist cut down to `limit` output frames keeps:
// those whose crossfade begins before the limit, up to the first that does
// not (no later join is looked at).
std::span<const Join> truncated_joins(std::span<const Join> joins, Frames limit);

struct Playlist {
  std::vector<KeptRange> ranges;  // one more than the joins
  std::vector<Join> joins;        // one per cut, in order
  Frames output_length;           // the sum of the ranges' lengths

  // The playlist covering only the output up to `limit`: a copy when the
  // limit reaches the output length, otherwise the joins that begin before
  // the limit, one range more than those joins, shortened so that their
  // total is the limit.
  Playlist truncated(Frames limit) const;

  friend bool operator==(const Playlist&, const Playlist&) = default;
};

// The cuts of one source time line, clipped to it, non-empty, sorted by start
// and spaced so that each starts at or after the previous one's end plus the
// larger of the two fades (cuts closer than that are merged).
class Edl {
 public:
  // Takes the cuts in any order; clips each to [0, length], drops the empty
  // ones, sorts them by start and merges neighbours that are too close.
  static Edl make(std::vector<Cut> cuts, Frames length);

  // The kept ranges between the cuts and one join per cut; each crossfade
  // is shortened to fit the kept audio on both sides and the cut itself,
  // and made even.
  Playlist compile() const;

  const std::vector<Cut>& cuts() const { return cuts_; }
  Frames length() const { return length_; }

 private:
  Edl(std::vector<Cut> cuts, Frames length) : cuts_(std::move(cuts)), length_(length) {}

  std::vector<Cut> cuts_;
  Frames length_;
};

}  // namespace dravenil::core::edl
