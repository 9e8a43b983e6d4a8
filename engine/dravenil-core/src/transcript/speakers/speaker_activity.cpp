#include "dravenil-core/transcript/speakers/speaker_activity.h"

#include "dravenil-core/saturating.h"

#include <algorithm>
#include <bit>
#include <limits>

#include <fmt/core.h>

namespace dravenil::core::transcript::speakers {
namespace {

std::uint64_t run_end(const ActivityRun& run) { return sat_add(run.first_cell, run.cell_count); }

}  // namespace

int SlotSet::size() const { return std::popcount(bits); }

std::vector<SpeakerSlot> SlotSet::slots() const {
  std::vector<SpeakerSlot> out;
  for (std::uint8_t i = 0; i < SpeakerSlot::count; ++i)
    if ((bits >> i) & 1U) out.push_back(*SpeakerSlot::make(i));
  return out;
}

std::string ActivityError::message() const {
  switch (kind) {
    case Kind::empty:
      return fmt::format("activity run {} is empty", run);
    case Kind::overlaps:
      return fmt::format("activity run {} overlaps the previous one", run);
    case Kind::continues:
      return fmt::format("activity run {} continues the previous one", run);
    case Kind::past_source:
      return fmt::format("activity run {} lies past the source", run);
  }
  return fmt::format("activity run {} is invalid", run);
}

bool Attachment::no_evidence() const {
  return reason == AttachmentReason::zero_duration || reason == AttachmentReason::outside_source ||
         reason == AttachmentReason::no_activity;
}

std::uint64_t SpeakerActivity::cell_count() const {
  // A rate of 0 would divide by zero and a negative length has no cells;
  // neither comes from a track, and both read as a track without audio.
  if (rate_ <= 0 || length_ <= 0) return 0;
  const Hundredths cells = (length_ + rate_ - 1) / rate_;
  constexpr Hundredths largest = std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(std::min(cells, largest));
}

SpeakerActivity SpeakerActivity::from_cells(Hundredths rate, Hundredths length, std::span<const std::uint8_t> cells) {
  SpeakerActivity activity(rate, length, {});
  const std::uint64_t n = std::min<std::uint64_t>(cells.size(), activity.cell_count());
  for (std::uint64_t k = 0; k < n;) {
    std::uint64_t end = k + 1;
    while (end < n && cells[end] == cells[k]) ++end;
    if (cells[k] != 0) activity.runs_.push_back({k, end - k, SlotSet{cells[k]}});
    k = end;
  }
  return activity;
}

std::expected<SpeakerActivity, ActivityError> SpeakerActivity::make(Hundredths rate, Hundredths length,
                                                                    std::vector<ActivityRun> runs) {
  SpeakerActivity activity(rate, length, {});
  const std::uint64_t cells = activity.cell_count();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ActivityRun& run = runs[i];
    auto refuse = [i](ActivityError::Kind kind) { return std::unexpected(ActivityError{kind, i}); };
    if (run.cell_count == 0 || run.slots.empty()) return refuse(ActivityError::Kind::empty);
    if (i > 0) {
      const ActivityRun& previous = runs[i - 1];
      if (run.first_cell < run_end(previous)) return refuse(ActivityError::Kind::overlaps);
      if (run.first_cell == run_end(previous) && run.slots == previous.slots)
        return refuse(ActivityError::Kind::continues);
    }
    if (run_end(run) > cells) return refuse(ActivityError::Kind::past_source);
  }
  activity.runs_ = std::move(runs);
  return activity;
}

std::optional<Support> SpeakerActivity::support(Hundredths start, Hundredths end) const {
  if (end < start) return std::nullopt;
  const Hundredths length = std::max<Hundredths>(length_, 0);
  Support out;
  out.start = std::clamp<Hundredths>(start, 0, length);
  out.end = std::clamp<Hundredths>(end, 0, length);

  const auto first = std::ranges::partition_point(
      runs_, [&](const ActivityRun& run) { return !(static_cast<Hundredths>(run_end(run)) * rate_ > out.start); });
  for (auto it = first; it != runs_.end(); ++it) {
    const Hundredths run_start = static_cast<Hundredths>(it->first_cell) * rate_;
    if (!(run_start < out.end)) break;
    const Hundredths run_stop = static_cast<Hundredths>(run_end(*it)) * rate_;
    const Hundredths overlap = std::min({run_stop, length, out.end}) - std::max(run_start, out.start);
    if (overlap <= 0) continue;
    out.total += overlap;
    const bool alone = it->slots.size() == 1;
    for (SpeakerSlot slot : it->slots.slots()) {
      out.active[slot.value()] += overlap;
      if (alone) out.exclusive[slot.value()] += overlap;
    }
  }
  return out;
}

std::optional<Attachment> SpeakerActivity::attach(Hundredths start, Hundredths end) const {
  const auto support = this->support(start, end);
  if (!support) return std::nullopt;
  Attachment out;
  for (std::uint8_t i = 0; i < SpeakerSlot::count; ++i)
    if (support->active[i] > 0) out.candidates.bits |= static_cast<std::uint8_t>(1U << i);

  if (start == end) {
    out.reason = AttachmentReason::zero_duration;
  } else if (support->start == support->end) {
    out.reason = AttachmentReason::outside_source;
  } else if (support->total == 0) {
    out.reason = AttachmentReason::no_activity;
  } else if (out.candidates.size() > 1) {
    // Overlapping speech is never settled by a dominant voice.
    out.reason = AttachmentReason::competing_speech_candidates;
  } else {
    const Hundredths minimum = std::min(support->end - support->start, rate_);
    bool majority = false;
    for (std::uint8_t i = 0; i < SpeakerSlot::count; ++i) {
      const Hundredths alone = support->exclusive[i];
      if (!(2 * alone > support->total)) continue;
      majority = true;
      if (alone >= minimum) {
        out.slot = *SpeakerSlot::make(i);
        out.reason = AttachmentReason::exclusive_majority;
        return out;
      }
    }
    out.reason = majority ? AttachmentReason::insufficient_exclusive_support : AttachmentReason::no_exclusive_majority;
  }
  return out;
}

}  // namespace dravenil::core::transcript::speakers
