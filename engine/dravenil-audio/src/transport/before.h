#pragma once

// What a state that landed during range play remembers of the programmes
// played before it: enough of their loops, for about a second back, to say
// where the range was for audio that was already buffered when an edit
// landed.

#include <cstdint>
#include <optional>
#include <vector>

#include "dravenil-audio/play_range.h"
#include "dravenil-core/edl/edl.h"
#include "transport/schedule.h"

namespace dravenil::audio {

// The loop of one replaced state.
struct Stretch {
  core::edl::Playlist playlist;
  ScheduleTable table;
  // The old state's played count when it was replaced.
  std::uint64_t played = 0;
  // The played count at which the old state had itself landed over an
  // earlier one (its own Before's), 0 when it had none.
  std::uint64_t before_played = 0;

  // The frames played under this stretch's own programme.
  std::uint64_t length() const;

  // The range at the stretch's played count `a`, mapped into `now`: none
  // when it no longer has two edge fades of frames there. In the gap it is
  // the range of the next cycle, heard from its start.
  std::optional<RangeRest> at(std::uint64_t a, const core::edl::Playlist& now, std::uint64_t edge_fade) const;

  friend bool operator==(const Stretch&, const Stretch&) = default;
};

struct Before {
  static constexpr std::size_t max_stretches = 8;

  std::vector<Stretch> stretches;  // newest first
  // The new state's played count at the landing.
  std::uint64_t played = 0;
  // Every stretch back to a state without a Before is kept, so a point older
  // than all of them may be answered from the oldest.
  bool complete = true;

  // The record of a state landing at `new_played` over an old one that was
  // looping `old_table` of `old_playlist`, replaced at `old_played`, with
  // its own `old_before`: the new stretch, then the old ones while the span
  // kept is below `second` frames, at most eight in all.
  static Before after(const core::edl::Playlist& old_playlist, ScheduleTable old_table, std::uint64_t old_played,
                      const Before* old_before, std::uint64_t new_played, std::uint64_t second);

  // The range heard `f` frames (f > 0) before the landing, mapped into `now`.
  std::optional<RangeRest> before_landing(std::uint64_t f, const core::edl::Playlist& now,
                                          std::uint64_t edge_fade) const;

  friend bool operator==(const Before&, const Before&) = default;
};

}  // namespace dravenil::audio
