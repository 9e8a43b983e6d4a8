#pragma once

// The placement rule of one cut: every duration that edge placement and fade
// choice use, fixed as a fraction of the sample rate, with the seam flux
// measure and the mixed audio around the cut. A rule lives for one placement
// and refers to a mix window that must outlive it.
//
// `Rule::asr` moves both edges of a cut planned from word timings to quiet
// points and chooses its fade; `protect::fit` keeps a cut with its crossfade
// inside bounds it may not cross.

#include "cut_boundary.h"
#include "dravenil-core/cut.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"
#include "seam_flux.h"

#include <array>

namespace dravenil::core {

struct MixWindow;

struct Rule {
  SeamFlux flux;
  const MixWindow& source;           // the mixed tracks around the cut
  Frames length;                     // the length of the source time line
  Frames reach;                      // 150 ms: how far an edge may move outwards
  Frames max_half;                   // 40 ms: how far an edge may move inwards
  Frames chunk;                      // 10 ms (at least 1): the level block of edge search
  Frames silent_fade;                // 5 ms, even: both edges in silence
  Frames speech_fade;                // 15 ms, even: an edge in speech
  std::array<Frames, 3> candidates;  // 15, 30 and 50 ms, even, in this order
  Frames margin;                     // one second: audio rendered each side of a cut to judge a fade

  // Durations are rate × seconds rounded half away from zero; fades are
  // then raised to an even count.
  static Rule make(SampleRate rate, const MixWindow& source, Frames length);
  static Rule make(SampleRate rate, MixWindow&& source, Frames length) = delete;

  // The silence settings of is_silent_at: the reach, with the 10 ms chunk
  // as the probe.
  boundary::SilenceProbe silence_probe() const { return {reach, chunk}; }

  // Places the cut [start, end) planned from word timings: the start edge
  // within [max(lower, start − reach), min(end, start + half)), the end edge
  // within [max(start' + 1, end − half), min(upper, end + reach)), half
  // being the smaller of max_half and (end − start − 1) / 2. Both edges in
  // silence give the silent fade; otherwise the fade is chosen among the
  // candidates by the seam flux.
  Cut asr(Frames start, Frames end, Frames lower, Frames upper) const;
};

namespace protect {

// Returns the cut when it fits with half its fade on either side inside
// [lower, upper]; otherwise narrows it into the bounds, chooses its fade anew
// (the silent fade when both new edges are silent) and shortens that fade to
// fit, rounded down to even. Fails with PlacementInvariant naming `cut_id`
// when even that does not fit.
Result<Cut> fit(const Rule& rule, const Cut& cut, Frames lower, Frames upper, CutId cut_id);

}  // namespace protect
}  // namespace dravenil::core
