#pragma once

// Who speaks when on one track, as speaker detection found it: runs of 10 ms
// cells with the same set of active speaker slots. Positions are counted in
// hundredths of a frame, so that with rate R cell k covers exactly
// [k × R, (k + 1) × R) and frame f is at f × 100.

#include "dravenil-core/speaker_attribution.h"
#include "dravenil-core/units.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dravenil::core::transcript::speakers {

// Hundredths of a frame, and the activity's rate and length in that unit.
using Hundredths = __int128;

// A set of speaker slots: bit i stands for slot i.
struct SlotSet {
  std::uint8_t bits = 0;

  bool empty() const { return bits == 0; }
  bool contains(SpeakerSlot slot) const { return (bits >> slot.value()) & 1U; }
  int size() const;
  // The slots in ascending order.
  std::vector<SpeakerSlot> slots() const;

  friend constexpr bool operator==(const SlotSet&, const SlotSet&) = default;
};

struct ActivityRun {
  std::uint64_t first_cell = 0;
  std::uint64_t cell_count = 0;
  SlotSet slots;

  friend constexpr bool operator==(const ActivityRun&, const ActivityRun&) = default;
};

// Why stored runs were refused, with the position of the offending run.
struct ActivityError {
  enum class Kind : std::uint8_t { empty, overlaps, continues, past_source };
  Kind kind = Kind::empty;
  std::size_t run = 0;

  // "activity run {} is empty", "… overlaps the previous one",
  // "… continues the previous one", "… lies past the source".
  std::string message() const;

  friend constexpr bool operator==(const ActivityError&, const ActivityError&) = default;
};

// How much each slot speaks during a span, clipped to the track.
struct Support {
  Hundredths start = 0;  // the clipped span
  Hundredths end = 0;
  Hundredths total = 0;                                    // time during which any slot is active
  std::array<Hundredths, SpeakerSlot::count> active{};     // per slot
  std::array<Hundredths, SpeakerSlot::count> exclusive{};  // per slot, as the only one

  friend constexpr bool operator==(const Support&, const Support&) = default;
};

// Whether a span can be given to one slot.
struct Attachment {
  std::optional<SpeakerSlot> slot;  // the slot it is attached to
  AttachmentReason reason = AttachmentReason::no_activity;
  SlotSet candidates;  // every slot active during the span

  // Not attached for want of evidence: an empty span, one outside the
  // analysed audio, or one without activity. The other refusals are
  // ambiguous.
  bool no_evidence() const;

  friend constexpr bool operator==(const Attachment&, const Attachment&) = default;
};

class SpeakerActivity {
 public:
  SpeakerActivity() = default;

  // The maximal stretches of equal, non-empty sets among `cells` (one set
  // per cell, as bytes); cells past the track's cell count give no run.
  static SpeakerActivity from_cells(Hundredths rate, Hundredths length, std::span<const std::uint8_t> cells);

  // Stored runs, checked in order: each must be non-empty, start at or
  // after the previous one's end, not continue it with the same set, and
  // end within the track's cells.
  static std::expected<SpeakerActivity, ActivityError> make(Hundredths rate, Hundredths length,
                                                            std::vector<ActivityRun> runs);

  // The track's cells: ceil(length / rate); 0 for a rate or length that is
  // not positive.
  std::uint64_t cell_count() const;

  // The support of [start, end) clipped to the track; none when the end is
  // before the start.
  std::optional<Support> support(Hundredths start, Hundredths end) const;

  // Attaches [start, end) to the one slot that speaks alone for more than
  // half of the active time and at least min(span, one cell); none when
  // the end is before the start.
  std::optional<Attachment> attach(Hundredths start, Hundredths end) const;

  Hundredths rate() const { return rate_; }
  Hundredths length() const { return length_; }
  std::span<const ActivityRun> runs() const { return runs_; }

  friend bool operator==(const SpeakerActivity&, const SpeakerActivity&) = default;

 private:
  SpeakerActivity(Hundredths rate, Hundredths length, std::vector<ActivityRun> runs)
      : rate_(rate), length_(length), runs_(std::move(runs)) {}

  Hundredths rate_ = 0;
  Hundredths length_ = 0;
  std::vector<ActivityRun> runs_;
};

}  // namespace dravenil::core::transcript::speakers
