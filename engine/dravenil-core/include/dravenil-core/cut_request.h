#pragma once

// The checks and placement steps of the cut and nudge commands. A request is
// checked against the session and the cuts in force when it is made; the
// caller then reads the audio of its placement window and places it.
// Requests are values: nothing changes on failure, and placement only reads
// the mix window.

#include "dravenil-core/cut.h"
#include "dravenil-core/cut_hint.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

#include <optional>
#include <span>

namespace dravenil::core {

struct MixWindow;

// The source frames [from, to) whose audio placement reads.
struct PlacementWindow {
  Frames from;
  Frames to;
  friend constexpr bool operator==(const PlacementWindow&, const PlacementWindow&) = default;
};

// Bounds a protected cut, crossfade included, must stay inside.
struct ProtectBounds {
  Frames lo;
  Frames hi;
};

struct CutRequest {
  Frames start;  // the requested range [start, end)
  Frames end;
  Frames lower;  // placement keeps the cut inside [lower, upper]
  Frames upper;
  Frames session_length;
  bool is_protected = false;  // made with protect bounds

  // Refuses an empty range or one past the session (InvalidRange), and one
  // that overlaps an active cut or leaves its protect bounds
  // (CutOutOfRange). The limits keep clear of the neighbouring cuts and
  // their fades, and inside the protect bounds.
  static Result<CutRequest> make(Frames start, Frames end, std::optional<ProtectBounds> bounds,
                                 std::span<const Cut> active, Frames session_length);

  // The range plus 150 ms of edge reach and one second of fade rendering
  // on either side, clipped to the session.
  PlacementWindow placement_window(SampleRate rate) const;

  // Places the cut: asr moves both edges to quiet points, exact keeps them,
  // protect fits them inside the protect bounds (only for a request made
  // with them, else InvalidRange); each chooses the crossfade, which never
  // exceeds the cut's length. `source` holds the placement window's audio.
  Result<Cut> place(CutHint hint, const MixWindow& source, SampleRate rate, CutId cut_id) const;

  friend constexpr bool operator==(const CutRequest&, const CutRequest&) = default;
};

struct NudgeRequest {
  bool auto_fade = false;  // choose the crossfade anew
  Fade fade;               // the crossfade kept when auto_fade is off
  Frames start;            // the new range [start, end)
  Frames end;
  Frames session_length;

  // Refuses an empty range or one past the session (InvalidRange), a fixed
  // fade longer than the range (InvalidFade), and a range overlapping one
  // of `others`, the active cuts without the one nudged (CutOutOfRange),
  // checked in that order.
  static Result<NudgeRequest> make(Frames start, Frames end, bool auto_fade, Fade fade, std::span<const Cut> others,
                                   Frames session_length);

  PlacementWindow placement_window(SampleRate rate) const;

  // The nudged cut: the edges where the request puts them, with the fixed
  // fade or, with auto fade, one chosen as for an exact cut.
  Cut cut(const MixWindow& source, SampleRate rate) const;

  friend constexpr bool operator==(const NudgeRequest&, const NudgeRequest&) = default;
};

}  // namespace dravenil::core
