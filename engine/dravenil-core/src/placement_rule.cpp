#include "placement_rule.h"

#include "dravenil-core/mix_window.h"
#include "fade_choice.h"

#include <algorithm>

namespace dravenil::core {

namespace {

Frames even_below(Frames f) { return Frames{f.value - f.value % 2}; }

// With h = fade / 2: start − h stays at or above both 0 and lower, and
// end + h neither overflows nor passes upper.
bool fits(const Cut& cut, Frames lower, Frames upper) {
  const Frames h{cut.fade.value / 2};
  if (cut.start < h || cut.start - h < lower) return false;
  if (cut.end > Frames::max() - h) return false;
  return cut.end + h <= upper;
}

}  // namespace

Rule Rule::make(SampleRate rate, const MixWindow& source, Frames length) {
  const auto frames = [rate](double seconds) { return frames_from_seconds(seconds, rate); };
  const auto fade = [rate](double seconds) { return Fade::from_seconds(seconds, rate).frames(); };
  return Rule{
      .flux = SeamFlux::make(rate),
      .source = source,
      .length = length,
      .reach = frames(0.15),
      .max_half = frames(0.04),
      .chunk = std::max(frames(0.01), Frames{1}),
      .silent_fade = fade(0.005),
      .speech_fade = fade(0.015),
      .candidates = {fade(0.015), fade(0.03), fade(0.05)},
      .margin = Frames{rate.value},
  };
}

Cut Rule::asr(Frames start, Frames end, Frames lower, Frames upper) const {
  const Frames half = end > start ? std::min(max_half, Frames{(end - start - Frames{1}).value / 2}) : Frames{0};
  const boundary::Placed first =
      boundary::place_boundary(source, length, start, std::max(lower, start.saturating_sub(reach)),
                               std::min(end, start.saturating_add(half)), chunk);
  const boundary::Placed second = boundary::place_boundary(
      source, length, end, std::max(first.edge.saturating_add(Frames{1}), end.saturating_sub(half)),
      std::min(upper, end.saturating_add(reach)), chunk);
  Cut cut{first.edge, second.edge, first.silent && second.silent ? silent_fade : speech_fade};
  if (cut.fade > silent_fade) {
    cut.fade = fade::choose(source, length, cut, candidates, flux, margin);
  }
  return cut;
}

namespace protect {

Result<Cut> fit(const Rule& rule, const Cut& cut, Frames lower, Frames upper, CutId cut_id) {
  if (fits(cut, lower, upper)) return cut;

  const Frames h{cut.fade.value / 2};
  const Frames start = std::max(cut.start, lower.saturating_add(h));
  const Frames end = std::min(cut.end, upper.saturating_sub(h));
  Cut fitted = cut;
  if (end > start) {
    const bool silent = boundary::is_silent_at(rule.source, rule.length, start, rule.silence_probe()) &&
                        boundary::is_silent_at(rule.source, rule.length, end, rule.silence_probe());
    Frames fade = silent ? rule.silent_fade
                         : fade::choose(rule.source, rule.length, Cut{start, end, rule.speech_fade}, rule.candidates,
                                        rule.flux, rule.margin);
    const Frames room = std::min(start - lower, upper.saturating_sub(end));
    fade = std::min({fade, end - start, room.saturating_add(room)});
    fitted = Cut{start, end, even_below(fade)};
  } else {
    const Frames room = std::min(cut.start.saturating_sub(lower), upper.saturating_sub(cut.end));
    fitted.fade = even_below(std::min(cut.fade, room.saturating_add(room)));
  }
  if (fits(fitted, lower, upper)) return fitted;
  return std::unexpected(EngineError(EngineError::PlacementInvariant{cut_id}));
}

}  // namespace protect
}  // namespace dravenil::core
