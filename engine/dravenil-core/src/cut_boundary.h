#pragma once

// Placing one cut edge in the audio, and telling whether the audio at a frame
// is silent. Word timings are approximate, so an edge is moved within a small
// search range to the quietest nearby chunk of the mix and then onto a zero
// crossing, where a join makes no click. Both read the summed mix of a
// MixWindow: a frame outside the window reads as 0.0 and nothing is read at
// or past `total`, the length of the source audio.

#include "dravenil-core/mix_window.h"
#include "dravenil-core/units.h"

namespace dravenil::core::boundary {

struct Placed {
  Frames edge;
  bool silent = false;  // the chosen chunk is below 5 % of the range's loudest
  friend constexpr bool operator==(const Placed&, const Placed&) = default;
};

// The settings of is_silent_at: how far around the frame the loudest chunk
// is looked for, and the length of the probe (and of the chunks), at least 1.
struct SilenceProbe {
  Frames reach;
  Frames probe;
};

// Moves the edge aimed at `target` inside [lo, hi) (clipped to `total`) to
// the chunk nearest the target that is both among the quietest tenth of the
// range and clearly (below 0.7 ×) quieter than the target's own chunk, then
// to the zero crossing nearest that chunk's centre. A range shorter than two
// chunks is not searched: the target comes back unchanged and not silent.
// `chunk` is at least 1.
Placed place_boundary(const MixWindow& window, Frames total, Frames target, Frames lo, Frames hi, Frames chunk);

// Whether a probe centred on `frame` is below 5 % of the loudest probe-length
// chunk within `reach` of it. A probe past the end of the audio is empty and
// counts as silent when there is sound around it; with nothing around it
// (an empty or silent reference) nothing is silent.
bool is_silent_at(const MixWindow& window, Frames total, Frames frame, SilenceProbe probe);

}  // namespace dravenil::core::boundary
