#include "dravenil-core/transcript/lanes/lane_spans.h"

#include <algorithm>
#include <string_view>

#include "dravenil-core/text.h"
#include "dravenil-core/token.h"

namespace dravenil::core::transcript::lanes {
namespace {

enum class Class { known, open, unclear };

Class classify(const Token& token) {
  if (token.speaker.participant) return Class::known;
  if (token.speaker.state == AttributionState::ambiguous || token.speaker.state == AttributionState::no_evidence)
    return Class::open;
  return Class::unclear;
}

bool open_state(const Token& token) {
  return token.speaker.state == AttributionState::ambiguous || token.speaker.state == AttributionState::no_evidence;
}

}  // namespace

bool is_sentence_end(const Token& token) {
  const std::string_view shown = text::trim_end_white_space(token.display_text);
  // U+061F and U+06D4 in UTF-8.
  for (std::string_view end : {std::string_view{"."}, std::string_view{"?"}, std::string_view{"!"},
                               std::string_view{"\xD8\x9F"}, std::string_view{"\xDB\x94"}})
    if (shown.ends_with(end)) return true;
  return false;
}

std::vector<OwnedToken> owners(std::span<const Token> tokens) {
  std::vector<OwnedToken> result;
  result.reserve(tokens.size());
  std::optional<ParticipantId> last_known;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& token = tokens[i];
    if (token.inserted) {
      ++i;
      continue;
    }
    const Class kind = classify(token);
    if (kind == Class::known) {
      last_known = token.speaker.participant;
      result.push_back({&token, Owner{last_known}});
      ++i;
      continue;
    }
    if (kind == Class::unclear) {
      result.push_back({&token, Owner::unclear()});
      ++i;
      continue;
    }
    // A run of open words, ended by the track's end or by any token that
    // is not open (an inserted word ends it too).
    std::size_t end = i;
    while (end < tokens.size() && !tokens[end].inserted && classify(tokens[end]) == Class::open) ++end;
    std::optional<ParticipantId> next;
    if (end < tokens.size() && !tokens[end].inserted && classify(tokens[end]) == Class::known)
      next = tokens[end].speaker.participant;
    const Owner before = last_known ? Owner{last_known} : Owner::unclear();
    std::size_t split = end;  // tokens from here on take `next`
    if (!next) {
      split = end;
    } else if (!last_known || *next == *last_known) {
      split = i;
    } else {
      split = i;
      for (std::size_t k = end; k-- > i + 1;)
        if (is_sentence_end(tokens[k])) {
          split = k;
          break;
        }
    }
    for (std::size_t k = i; k < end; ++k) result.push_back({&tokens[k], k < split ? before : Owner{next}});
    i = end;
  }
  return result;
}

std::vector<OwnedSpan> spans(std::span<const OwnedToken> owned, Frames length, Frames fade) {
  if (owned.empty()) return {};
  // 1. Cut the timeline where the owner changes.
  std::vector<OwnedSpan> raw;
  OwnedSpan current{owned.front().owner, LaneSpan{Frames{0}, Frames{0}, Frames{0}, Frames{0}}};
  Frames reach = owned.front().token->end;
  for (std::size_t i = 1; i < owned.size(); ++i) {
    const Token& token = *owned[i].token;
    if (!(owned[i].owner == current.owner)) {
      const std::uint64_t middle =
          token.start.value / 2 + reach.value / 2 + (token.start.value % 2 + reach.value % 2) / 2;
      const Frames boundary{
          std::clamp(middle, current.span.start.value, std::max(current.span.start.value, length.value))};
      current.span.end = boundary;
      raw.push_back(current);
      current = OwnedSpan{owned[i].owner, LaneSpan{boundary, boundary, Frames{0}, Frames{0}}};
    }
    reach = std::max(reach, token.end);
  }
  current.span.end = std::max(current.span.start, length);
  raw.push_back(current);

  // 2. Merge spans too short to hold a crossfade.
  auto span_length = [](const OwnedSpan& s) { return s.span.end.saturating_sub(s.span.start); };
  std::vector<OwnedSpan> kept;
  kept.push_back(raw.front());
  for (std::size_t i = 1; i < raw.size(); ++i) {
    OwnedSpan& last = kept.back();
    const OwnedSpan& s = raw[i];
    if (span_length(s) < fade || s.owner == last.owner) {
      last.span.end = s.span.end;
    } else if (span_length(last) < fade) {
      last.owner = s.owner;
      last.span.end = s.span.end;
    } else {
      kept.push_back(s);
    }
  }

  // 3. Crossfades on the inner edges.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    kept[i].span.fade_in = i == 0 ? Frames{0} : fade;
    kept[i].span.fade_out = i + 1 == kept.size() ? Frames{0} : fade;
  }
  return kept;
}

bool moves_lanes(const Token* before, const Token* after) {
  if (!before && !after) return false;
  if (!before || !after) return (before ? before : after)->track.has_value();
  if (before->track != after->track || before->start != after->start || before->end != after->end ||
      before->inserted != after->inserted)
    return true;
  if (before->speaker.participant != after->speaker.participant || open_state(*before) != open_state(*after))
    return true;
  return is_sentence_end(*before) != is_sentence_end(*after);
}

}  // namespace dravenil::core::transcript::lanes
