#include "transport/before.h"

#include <algorithm>
#include <utility>

#include "dravenil-core/saturating.h"
#include "transport/playhead_trace.h"

namespace dravenil::audio {

using core::sat_add;
using core::sat_sub;

std::uint64_t Stretch::length() const { return sat_sub(played, before_played); }

std::optional<RangeRest> Stretch::at(std::uint64_t a, const core::edl::Playlist& now, std::uint64_t edge_fade) const {
  if (table.entries.empty()) return std::nullopt;
  CyclePass r = pass_held(table.entries, a);
  std::uint64_t frame = r.start + r.offset;
  if (!r.in_body()) {
    // The gap was heard: answer with the range of the next cycle.
    const std::uint64_t next = sat_add(a, r.cycle() - r.offset);
    if (table.pending && next >= table.written) {
      r.start = table.pending->start;
      r.end = table.pending->end;
      r.gap = table.pending->gap;
    } else {
      r = pass_held(table.entries, next);
    }
    frame = r.start;
  }
  // The limit only bounds common audio, which is not asked for here.
  const std::uint64_t start = trace(playlist, now, r.start, 0).position;
  const std::uint64_t end = std::min(trace(playlist, now, r.end, 0).position, now.output_length.value);
  if (start >= end || end - start < 2 * edge_fade) return std::nullopt;
  std::uint64_t mapped = trace(playlist, now, frame, 0).position;
  if (mapped < start || mapped >= end) mapped = start;
  return RangeRest{start, end, r.gap, mapped};
}

Before Before::after(const core::edl::Playlist& old_playlist, ScheduleTable old_table, std::uint64_t old_played,
                     const Before* old_before, std::uint64_t new_played, std::uint64_t second) {
  Before b;
  b.played = new_played;
  b.stretches.push_back(Stretch{old_playlist, std::move(old_table), old_played, old_before ? old_before->played : 0});
  std::uint64_t span = b.stretches.front().length();
  if (!old_before) return b;
  bool all = true;
  for (const Stretch& s : old_before->stretches) {
    if (span >= second || b.stretches.size() >= max_stretches) {
      all = false;
      break;
    }
    b.stretches.push_back(s);
    span = sat_add(span, s.length());
  }
  b.complete = all && old_before->complete;
  return b;
}

std::optional<RangeRest> Before::before_landing(std::uint64_t f, const core::edl::Playlist& now,
                                                std::uint64_t edge_fade) const {
  for (const Stretch& s : stretches) {
    if (f <= s.length()) return s.at(s.played - f, now, edge_fade);
    f -= s.length();
  }
  if (complete && !stretches.empty()) {
    const Stretch& oldest = stretches.back();
    return oldest.at(oldest.before_played, now, edge_fade);
  }
  return std::nullopt;
}

}  // namespace dravenil::audio
