#pragma once

// Frames mapped between the session's source time line and the edited
// programme: the kept ranges of the compiled playlist laid end to end.

#include "dravenil-core/edl/edl.h"
#include "dravenil-core/units.h"

#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::edl {

class Timeline {
 public:
  struct Segment {
    Frames source_start;
    Frames source_end;    // exclusive
    Frames output_start;  // the lengths of the segments before it summed

    friend constexpr bool operator==(const Segment&, const Segment&) = default;
  };

  Timeline() = default;

  // From the playlist's kept ranges, in order. Empty and reversed ranges
  // are skipped, and so is a range that starts before the previous one
  // ends.
  static Timeline make(std::span<const KeptRange> kept);

  // The output frame of source frame `frame`; none inside a cut, before the
  // first kept range or past the last.
  std::optional<Frames> to_output(Frames frame) const;
  // The source frame of output frame `frame`; none past the programme.
  std::optional<Frames> to_source(Frames frame) const;
  // to_output of each frame, in order.
  std::vector<std::optional<Frames>> to_output_many(std::span<const Frames> frames) const;

  std::span<const Segment> segments() const { return segments_; }
  Frames output_length() const { return output_length_; }

 private:
  std::vector<Segment> segments_;
  Frames output_length_;
};

}  // namespace dravenil::core::edl
