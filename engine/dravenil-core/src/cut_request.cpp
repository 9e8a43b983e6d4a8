#include "dravenil-core/cut_request.h"

#include "cut_boundary.h"
#include "dravenil-core/mix_window.h"
#include "dravenil-core/try.h"
#include "fade_choice.h"
#include "placement_rule.h"

#include <algorithm>

namespace dravenil::core {

namespace {

std::unexpected<EngineError> error(EngineError e) { return std::unexpected(std::move(e)); }

bool overlaps_any(std::span<const Cut> cuts, Frames start, Frames end) {
  return std::any_of(cuts.begin(), cuts.end(), [&](const Cut& c) { return c.start < end && start < c.end; });
}

PlacementWindow window_around(Frames start, Frames end, Frames session_length, SampleRate rate) {
  const Frames margin = frames_from_seconds(0.15, rate).saturating_add(Frames{rate.value});
  return {start.saturating_sub(margin), std::min(session_length, end.saturating_add(margin))};
}

// The fade of a cut whose edges stay put: the short fade when both edges are
// silent, else the candidate whose join sounds least abrupt.
Frames exact_fade(const Rule& rule, Frames start, Frames end) {
  if (boundary::is_silent_at(rule.source, rule.length, start, rule.silence_probe()) &&
      boundary::is_silent_at(rule.source, rule.length, end, rule.silence_probe())) {
    return rule.silent_fade;
  }
  return fade::choose(rule.source, rule.length, Cut{start, end, rule.speech_fade}, rule.candidates, rule.flux,
                      rule.margin);
}

// A fade longer than its cut becomes the cut's length, rounded down to even.
Cut clamped(Cut cut) {
  const Frames length = cut.end.saturating_sub(cut.start);
  if (cut.fade > length) cut.fade = Frames{length.value - length.value % 2};
  return cut;
}

}  // namespace

Result<CutRequest> CutRequest::make(Frames start, Frames end, std::optional<ProtectBounds> bounds,
                                    std::span<const Cut> active, Frames session_length) {
  if (start >= end || end > session_length) return error(EngineError::InvalidRange{});
  if (overlaps_any(active, start, end)) return error(EngineError::CutOutOfRange{});

  // The nearest cut before the range (the later one in the list on equal
  // ends) and after it (the earlier one on equal starts), with their fades.
  const Cut* before = nullptr;
  const Cut* after = nullptr;
  for (const Cut& c : active) {
    if (c.end <= start && (before == nullptr || c.end >= before->end)) before = &c;
    if (c.start >= end && (after == nullptr || c.start < after->start)) after = &c;
  }
  Frames lower = before != nullptr ? before->end.saturating_add(before->fade) : Frames{0};
  Frames upper = after != nullptr ? after->start.saturating_sub(after->fade) : session_length;

  if (bounds) {
    if (bounds->lo > start || bounds->hi < end) return error(EngineError::CutOutOfRange{});
    lower = std::max(lower, bounds->lo);
    upper = std::min(upper, bounds->hi);
  }
  return CutRequest{start, end, lower, upper, session_length, bounds.has_value()};
}

PlacementWindow CutRequest::placement_window(SampleRate rate) const {
  return window_around(start, end, session_length, rate);
}

Result<Cut> CutRequest::place(CutHint hint, const MixWindow& source, SampleRate rate, CutId cut_id) const {
  if (hint == CutHint::protect && !is_protected) return error(EngineError::InvalidRange{});
  const Rule rule = Rule::make(rate, source, session_length);
  switch (hint) {
    case CutHint::asr:
      return clamped(rule.asr(start, end, lower, upper));
    case CutHint::exact:
      return clamped(Cut{start, end, exact_fade(rule, start, end)});
    case CutHint::protect: {
      const Frames a = std::max(lower, start);
      const Frames b = std::min(upper, end);
      if (a >= b) return error(EngineError::PlacementInvariant{cut_id});
      return clamped(DRAVENIL_TRY(protect::fit(rule, clamped(rule.asr(a, b, lower, upper)), lower, upper, cut_id)));
    }
  }
  return error(EngineError::InvalidRange{});  // not a hint
}

Result<NudgeRequest> NudgeRequest::make(Frames start, Frames end, bool auto_fade, Fade fade,
                                        std::span<const Cut> others, Frames session_length) {
  if (start >= end || end > session_length) return error(EngineError::InvalidRange{});
  if (!auto_fade && fade.frames() > end - start) return error(EngineError::InvalidFade{});
  if (overlaps_any(others, start, end)) return error(EngineError::CutOutOfRange{});
  return NudgeRequest{auto_fade, fade, start, end, session_length};
}

PlacementWindow NudgeRequest::placement_window(SampleRate rate) const {
  return window_around(start, end, session_length, rate);
}

Cut NudgeRequest::cut(const MixWindow& source, SampleRate rate) const {
  if (!auto_fade) return Cut{start, end, fade.frames()};
  const Rule rule = Rule::make(rate, source, session_length);
  return clamped(Cut{start, end, exact_fade(rule, start, end)});
}

}  // namespace dravenil::core
