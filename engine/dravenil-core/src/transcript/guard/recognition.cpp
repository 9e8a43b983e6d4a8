#include "dravenil-core/transcript/guard/recognition.h"

#include <algorithm>
#include <cmath>

namespace dravenil::core::transcript::guard {

namespace {

// `seconds` × rate in frames, halves to even (the default rounding mode).
Frames frames_of(double seconds, std::uint32_t rate) {
  return Frames{static_cast<std::uint64_t>(std::nearbyint(seconds * static_cast<double>(rate)))};
}

}  // namespace

Recognition::Recognition(Frames start, Frames length, std::uint32_t rate)
    : start_(start), length_(length), rate_(rate), margin_(frames_of(0.1, rate)) {}

std::optional<FrameSpan> Recognition::cut(FrameSpan range, TokenKind kind) const {
  const Frames n = range.to.saturating_sub(range.from);
  FrameSpan removal;
  if (kind == TokenKind::sound) {
    if (n.value <= rate_) return std::nullopt;
    const Frames half = frames_of(0.5, rate_);
    removal = {range.from.saturating_add(half), range.to.saturating_sub(half)};
  } else if (kind == TokenKind::pause) {
    if (n < frames_of(0.3, rate_)) return std::nullopt;
    const Frames fade = frames_of(0.1, rate_);
    const Frames lead{fade.value / 2};
    removal.from = range.from.saturating_add(lead);
    if (range.from.value != 0) removal.from = removal.from.saturating_add(margin_);
    removal.to = range.to.saturating_sub(fade.saturating_sub(lead));
    if (range.to < length_) removal.to = removal.to.saturating_sub(margin_);
  } else {
    return std::nullopt;
  }
  if (!(removal.from < removal.to)) return std::nullopt;
  return removal;
}

void Recognition::keep(FrameSpan range) {
  if (!(range.from < range.to)) return;
  kept_.push_back(KeptRange{range.from, range.to, total()});
}

void Recognition::finish(Frames last_end) {
  if (last_end < length_) keep({last_end, length_});
}

Frames Recognition::total() const {
  if (kept_.empty()) return Frames{0};
  const KeptRange& last = kept_.back();
  return last.offset.saturating_add(last.source_end.saturating_sub(last.source_start));
}

std::optional<FrameSpan> Recognition::restore(FrameSpan range) const {
  if (!(range.from < range.to) || !(range.from < total())) return std::nullopt;
  const auto found = std::ranges::find_if(kept_, [&](const KeptRange& kept) {
    return range.from < kept.offset.saturating_add(kept.source_end.saturating_sub(kept.source_start));
  });
  if (found == kept_.end()) return std::nullopt;
  const Frames output_end = found->offset.saturating_add(found->source_end.saturating_sub(found->source_start));
  const Frames first = found->source_start.saturating_add(range.from.saturating_sub(found->offset));
  const Frames last = found->source_start.saturating_add(std::min(output_end, range.to).saturating_sub(found->offset));
  return FrameSpan{first, last};
}

}  // namespace dravenil::core::transcript::guard
