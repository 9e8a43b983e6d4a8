#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "dravenil-core/edl/edl.h"
#include "dravenil-core/export/cues.h"
#include "dravenil-core/text.h"
#include "dravenil-core/transcript/view/token_index.h"

namespace dravenil::core::export_cues {

namespace {

// What the walk remembers of one track.
struct TrackState {
  Frames last_end;  // source frame where the track's last word or filler ended
  // None before the track's first word; then whether that word ended a sentence.
  std::optional<bool> sentence_ended;
  std::optional<ParticipantId> speaker;  // the last one known
  bool pending_break = false;
};

bool ends_sentence(std::string_view display_text) {
  // ".", "?", "!", the Arabic question mark and the Arabic full stop.
  static constexpr std::array<std::string_view, 5> ends{".", "?", "!", "\u061F", "\u06D4"};
  const std::string_view text = text::trim_end_white_space(display_text);
  return std::ranges::any_of(ends, [&](std::string_view end) { return text.ends_with(end); });
}

// Where [start, end) of the source plays: from the first kept range it reaches
// into to the last; a word inside removed audio sits, empty, where the removed
// stretch was.
std::pair<Frames, Frames> placed(std::span<const KeptSpan> kept, Frames output_length, Frames start, Frames end) {
  const auto first = std::ranges::partition_point(kept, [&](const KeptSpan& k) { return k.source_end <= start; });
  if (first == kept.end()) return {output_length, output_length};
  if (!(first->source_start < end)) return {first->output_start, first->output_start};
  const Frames from = first->output_start.saturating_add(start.saturating_sub(first->source_start));
  const auto after = std::ranges::partition_point(kept, [&](const KeptSpan& k) { return k.source_start < end; });
  const KeptSpan& last = *(after - 1);
  const Frames to = last.output_start.saturating_add(std::min(last.source_end, end).saturating_sub(last.source_start));
  return {from, to};
}

}  // namespace

std::vector<KeptSpan> kept_spans(const edl::Playlist& playlist) {
  std::vector<KeptSpan> spans;
  spans.reserve(playlist.ranges.size());
  Frames output;
  for (const edl::KeptRange& range : playlist.ranges) {
    spans.push_back(KeptSpan{range.start, range.end, output});
    output = output.saturating_add(range.end.saturating_sub(range.start));
  }
  return spans;
}

std::optional<CueProfile> profile_of(TranscriptFormat format) {
  switch (format) {
    case TranscriptFormat::Vtt:
      return vtt_profile;
    case TranscriptFormat::Srt:
      return srt_profile;
    case TranscriptFormat::Text:
    case TranscriptFormat::Json:
      break;
  }
  return std::nullopt;
}

Transcript<KeptWord> kept_words(const Snapshot& snapshot, bool speaker_names) {
  Transcript<KeptWord> out{{}, snapshot.rate};
  if (!snapshot.index) return out;
  const Frames millisecond = std::max(frames_from_seconds(0.001, snapshot.rate), Frames{1});
  const Frames second{snapshot.rate.value};
  const Frames short_gap = frames_from_seconds(0.3, snapshot.rate);

  const transcript::view::TokenList& tokens = snapshot.index->tokens();
  std::unordered_map<TrackId, TrackState> walk;
  bool paragraph_pending = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.paragraph_break) paragraph_pending = true;
    if (!is_spoken(token.kind)) {
      // A pause or a sound parts every track that has spoken so far.
      for (auto& [track, state] : walk) state.pending_break = true;
      continue;
    }
    if (!token.track) continue;
    TrackState& state = walk[*token.track];

    // A paragraph break is the track's own only when it does not merely
    // follow another track's speech.
    const bool paragraph = token.paragraph_break && (i == 0 || tokens[i - 1].track == token.track);
    const std::optional<ParticipantId>& participant = token.speaker.participant;
    bool turn = false;
    if (state.sentence_ended) {
      if (state.speaker && participant && *state.speaker != *participant) {
        turn = true;
      } else {
        const Frames gap = token.start.saturating_sub(state.last_end);
        turn = gap >= second || (*state.sentence_ended && gap >= short_gap);
      }
    }
    state.pending_break = state.pending_break || paragraph || turn;
    state.last_end = token.end;
    state.sentence_ended = ends_sentence(token.display_text);
    if (participant) state.speaker = participant;
    // A cut word still ends its track's last sentence and gap.
    if (token.cut) continue;

    auto [start, end] = placed(snapshot.kept, snapshot.output_length, token.start, token.end);
    if (end.saturating_sub(start) < millisecond) {
      if (snapshot.output_length < millisecond) continue;
      // Shown briefly where the removed audio was, inside the programme.
      start = std::min(start, snapshot.output_length - millisecond);
      end = start + millisecond;
    }

    std::optional<std::string> name;
    if (participant) {
      if (auto found = snapshot.names.find(*participant); found != snapshot.names.end()) name = found->second;
    }
    const auto rtl = snapshot.right_to_left.find(*token.track);
    KeptWord word;
    word.text = std::string(text::trim_white_space(token.display_text));
    if (speaker_names) word.label = name;
    word.name = std::move(name);
    word.start = start;
    word.end = end;
    word.track = *token.track;
    word.right_to_left = rtl != snapshot.right_to_left.end() && rtl->second;
    word.participant = participant;
    word.paragraph_start = out.items.empty() || paragraph_pending;
    word.break_before = state.pending_break;
    out.items.push_back(std::move(word));
    paragraph_pending = false;
    state.pending_break = false;
  }
  return out;
}

}  // namespace dravenil::core::export_cues
