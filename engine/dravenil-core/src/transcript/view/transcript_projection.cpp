#include "dravenil-core/transcript/view/transcript_projection.h"

#include <algorithm>
#include <limits>
#include <set>

#include "dravenil-core/edit_row.h"
#include "dravenil-core/text.h"
#include "dravenil-core/transcript/view/speaker_attribute.h"
#include "range_tests.h"
#include "transcript/view/view_order.h"

namespace dravenil::core::transcript::view {
namespace {

constexpr std::uint32_t max_u32 = std::numeric_limits<std::uint32_t>::max();

std::uint32_t clamp_u32(std::uint64_t n) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, max_u32)); }

const LexicalForm lexical_form = [](std::string_view text) { return lexicon::lexical(text); };

// The stored-word drafts whose range meets [start, end): the drafts stay in
// time order, so both ends are found by binary search.
std::pair<std::size_t, std::size_t> meeting(std::span<const Draft> drafts, Frames start, Frames end) {
  const auto first = std::ranges::partition_point(drafts, [start](const Draft& d) { return !(d.end > start); });
  const auto last = std::partition_point(first, drafts.end(), [end](const Draft& d) { return d.start < end; });
  return {static_cast<std::size_t>(first - drafts.begin()), static_cast<std::size_t>(last - drafts.begin())};
}

overlay::Span range_of(const Draft& d) { return {d.start, d.end}; }

struct Overlaid {
  std::vector<TrackDrafts> drafts;  // one per input track
  std::vector<Orphan> orphans;
};

// The drafts of the input tracks found by track id; a track listed twice is
// found at its first place.
class DraftsByTrack {
 public:
  explicit DraftsByTrack(const ProjectionInput& input) {
    for (std::size_t t = 0; t < input.tracks.size(); ++t) {
      position_.try_emplace(input.tracks[t].track, t);
      drafts_.push_back({engine_drafts(input.tracks[t]), {}});
    }
  }

  TrackDrafts* find(const TrackId& id) {
    const auto found = position_.find(id);
    return found == position_.end() ? nullptr : &drafts_[found->second];
  }
  std::vector<TrackDrafts>& all() { return drafts_; }

 private:
  std::vector<TrackDrafts> drafts_;
  std::map<TrackId, std::size_t> position_;
};

void add_orphan(std::vector<Orphan>& orphans, EditId id, OrphanKind kind, const TrackId& track, Frames start,
                Frames end, std::optional<std::string> text) {
  orphans.push_back({id, kind, track, start, end, std::move(text)});
}

// The inserts a delete_insert overlay takes back.
std::set<EditId> deleted_inserts(std::span<const ViewOverlay> overlays) {
  std::set<EditId> deleted;
  for (const ViewOverlay& overlay : overlays)
    if (const auto* del = std::get_if<DeleteInsertPayload>(&overlay.edit)) deleted.insert(del->edit_id);
  return deleted;
}

// Every insert by its edit id, deleted or not.
std::map<EditId, const InsertPayload*> inserts_by_id(std::span<const ViewOverlay> overlays) {
  std::map<EditId, const InsertPayload*> inserts;
  for (const ViewOverlay& overlay : overlays)
    if (const auto* ins = std::get_if<InsertPayload>(&overlay.edit)) inserts.try_emplace(overlay.edit_id, ins);
  return inserts;
}

// Adds each surviving insert to its track's inserted drafts.
void place_inserts(std::span<const ViewOverlay> overlays, const std::set<EditId>& deleted, DraftsByTrack& tracks) {
  for (const ViewOverlay& overlay : overlays) {
    const auto* ins = std::get_if<InsertPayload>(&overlay.edit);
    if (ins == nullptr || deleted.contains(overlay.edit_id)) continue;
    TrackDrafts* track = tracks.find(ins->track_id);
    if (track == nullptr) continue;  // the track is gone: nothing to show or report
    Draft draft;
    draft.text = ins->text;
    draft.token_ref = TokenRef::inserted(overlay.edit_id);
    draft.inserted = true;
    draft.order = overlay.edit_id.value;
    draft.start = ins->start;
    draft.end = ins->end;
    draft.source = ins->source;
    track->inserted.push_back(std::move(draft));
  }
}

// Gives the speaker to every word mostly inside the assigned range; with no
// such word the assignment is an orphan.
void assign_speaker(EditId id, const AssignSpeakerPayload& assign, DraftsByTrack& tracks,
                    std::vector<Orphan>& orphans) {
  TrackDrafts* track = tracks.find(assign.track_id);
  bool placed = false;
  if (track != nullptr) {
    const overlay::Span span{assign.start, assign.end};
    const SpeakerOverride given{true, assign.participant};
    const auto [first, last] = meeting(track->engine, assign.start, assign.end);
    for (std::size_t i = first; i < last; ++i) {
      if (!overlay::mostly_inside(range_of(track->engine[i]), span)) continue;
      track->engine[i].speaker_override = given;
      placed = true;
    }
    for (Draft& draft : track->inserted) {
      if (!overlay::mostly_inside(range_of(draft), span)) continue;
      draft.speaker_override = given;
      placed = true;
    }
  }
  if (!placed)
    add_orphan(orphans, id, OrphanKind::assign_speaker, assign.track_id, assign.start, assign.end, std::nullopt);
}

// The word a correction names: an inserted word by its edit, else the stored
// word it was made against.
Draft* correction_draft(const CorrectPayload& correct, DraftsByTrack& tracks) {
  if (correct.target) {
    const TokenRef wanted = TokenRef::inserted(*correct.target);
    for (TrackDrafts& track : tracks.all()) {
      const auto found = std::ranges::find(track.inserted, wanted, &Draft::token_ref);
      if (found != track.inserted.end()) return &*found;
    }
    return nullptr;
  }
  TrackDrafts* track = tracks.find(correct.track_id);
  if (track == nullptr) return nullptr;
  const auto [first, last] = meeting(track->engine, correct.start, correct.end);
  const std::string original = lexicon::lexical(correct.original);
  const auto found = correction_target(std::span<const Draft>(track->engine).subspan(first, last - first),
                                       {correct.start, correct.end, original}, lexical_form);
  return found ? &track->engine[first + *found] : nullptr;
}

void correct_word(EditId id, const CorrectPayload& correct, DraftsByTrack& tracks, std::vector<Orphan>& orphans) {
  if (Draft* target = correction_draft(correct, tracks))
    target->correction = correct.text;
  else
    add_orphan(orphans, id, OrphanKind::correct, correct.track_id, correct.start, correct.end, correct.text);
}

// Speakers and corrections, in history order: a later correction of the same
// word wins.
void apply_word_edits(std::span<const ViewOverlay> overlays, DraftsByTrack& tracks, std::vector<Orphan>& orphans) {
  for (const ViewOverlay& overlay : overlays) {
    if (const auto* assign = std::get_if<AssignSpeakerPayload>(&overlay.edit))
      assign_speaker(overlay.edit_id, *assign, tracks, orphans);
    else if (const auto* correct = std::get_if<CorrectPayload>(&overlay.edit))
      correct_word(overlay.edit_id, *correct, tracks, orphans);
  }
}

// An inserted word over most of a stored word is shown, and reported.
void report_collisions(std::span<const TrackDrafts> drafts, const std::map<EditId, const InsertPayload*>& inserts,
                       std::vector<Orphan>& orphans) {
  for (const TrackDrafts& track : drafts) {
    for (const Draft& draft : track.inserted) {
      const auto [first, last] = meeting(track.engine, draft.start, draft.end);
      const bool collides = std::any_of(
          track.engine.begin() + static_cast<std::ptrdiff_t>(first),
          track.engine.begin() + static_cast<std::ptrdiff_t>(last),
          [&](const Draft& word) { return overlay::overlaps_most_of_shorter(range_of(word), range_of(draft)); });
      if (!collides) continue;
      const EditId id = draft.token_ref.as_inserted()->edit_id;
      if (const auto found = inserts.find(id); found != inserts.end()) {
        const InsertPayload& ins = *found->second;
        add_orphan(orphans, id, OrphanKind::insert, ins.track_id, ins.start, ins.end, ins.text);
      }
    }
  }
}

Overlaid apply_overlays(const ProjectionInput& input) {
  DraftsByTrack tracks(input);
  place_inserts(input.overlays, deleted_inserts(input.overlays), tracks);
  Overlaid out;
  apply_word_edits(input.overlays, tracks, out.orphans);
  report_collisions(tracks.all(), inserts_by_id(input.overlays), out.orphans);
  sort_orphans(out.orphans);
  out.drafts = std::move(tracks.all());
  return out;
}

Token word_token(const Draft& draft, const TrackTranscript& track, TokenKind kind, const ProjectionInput& input) {
  const std::string& shown = draft.current_text();
  Token token;
  token.ref = draft.token_ref;
  token.track = track.track;
  token.kind = kind;
  token.text = draft.text;
  token.display_text = shown + draft.suffix;
  token.own_text_bytes = clamp_u32(shown.size());
  token.own_text_utf16 = clamp_u32(text::utf16_length(shown));
  token.word_count = lexicon::word_count(token.display_text);
  token.corrected = draft.correction.has_value();
  token.inserted = draft.token_ref.as_inserted() != nullptr;
  token.start = draft.start;
  token.end = draft.end;
  token.confidence = draft.confidence;
  token.speaker =
      attribute({draft.start, draft.end, input.retired, draft.speaker_override, track.binding, draft.inserted},
                track.speaker_runs ? &*track.speaker_runs : nullptr);
  if (const auto cut = input.cuts.find(token.ref); cut != input.cuts.end()) token.cut = cut->second;
  return token;
}

bool sentence_ending(std::string_view display_text) {
  const std::string_view text = text::trim_end_white_space(display_text);
  for (std::string_view mark : {".", "?", "!", "\u061f", "\u06d4"}) {
    if (text.ends_with(mark)) return true;
  }
  return false;
}

bool open_state(const Token& token) {
  return token.speaker.state == AttributionState::ambiguous || token.speaker.state == AttributionState::no_evidence;
}

}  // namespace

std::vector<Draft> engine_drafts(const TrackTranscript& track) {
  std::vector<Draft> drafts;
  if (!track.has_transcript) return drafts;
  drafts.reserve(track.words.size());
  for (std::size_t i = 0; i < track.words.size(); ++i) {
    const StoredWord& word = track.words[i];
    if (lexicon::is_punctuation_only(word.text)) {
      // Punctuation is glued to the word it follows; with none, dropped.
      if (!drafts.empty()) drafts.back().suffix += text::trim_white_space(word.text);
      continue;
    }
    Draft draft;
    draft.text = word.text;
    draft.token_ref = TokenRef::engine(track.transcript, clamp_u32(i));
    draft.confidence = word.confidence;
    draft.order = i;
    draft.start = word.start;
    draft.end = word.end;
    drafts.push_back(std::move(draft));
  }
  return drafts;
}

std::vector<bool> engine_kinds(std::span<const Draft> drafts, std::span<const Frames> boundaries,
                               const lexicon::Lexicon& lexicon) {
  const std::vector<std::string> lex = classification_texts(drafts, lexical_form);
  std::vector<bool> fillers(drafts.size(), false);
  for (std::size_t i = 0; i < drafts.size();) {
    if (i + 1 < drafts.size()) {
      const auto boundary = std::ranges::lower_bound(boundaries, drafts[i].end);
      const bool joined = boundary == boundaries.end() || *boundary >= drafts[i + 1].start;
      if (joined && lexicon.is_pair(lex[i], lex[i + 1])) {
        fillers[i] = fillers[i + 1] = true;
        i += 2;
        continue;
      }
    }
    fillers[i] = lexicon.contains(lex[i]);
    ++i;
  }
  return fillers;
}

bool inserted_kind(const Draft& draft, const lexicon::Lexicon& lexicon) {
  return draft.source == InsertSource::sound && lexicon.contains(lexicon::lexical(draft.current_text()) + draft.suffix);
}

Token wordless_token(const ViewRef& ref, const std::map<ViewRef, CutId>& cuts, TokenKind kind, Frames start,
                     Frames end) {
  Token token;
  token.ref = ref;
  token.kind = kind;
  token.start = start;
  token.end = end;
  if (const auto cut = cuts.find(ref); cut != cuts.end()) token.cut = cut->second;
  return token;
}

void mark_paragraphs(std::vector<Token>& tokens, std::uint32_t rate) {
  const Frames one_second{rate};
  const Frames short_gap{(std::uint64_t{rate} * 3 + 5) / 10};  // 0.3 s, half away from zero
  std::optional<ParticipantId> last_participant;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    bool gap_break = false;
    if (i > 0) {
      const Token& previous = tokens[i - 1];
      if (!is_spoken(previous.kind)) {
        gap_break = true;
      } else if (token.track && previous.track && *token.track != *previous.track) {
        gap_break = true;
      } else {
        const Frames gap = token.start.saturating_sub(previous.end);
        gap_break = gap >= one_second || (gap >= short_gap && sentence_ending(previous.display_text));
      }
    }
    const bool speaker_change =
        token.speaker.participant && last_participant && *token.speaker.participant != *last_participant;
    std::size_t p = i;
    if (speaker_change && !gap_break) {
      // Words nobody could attribute go with the speaker who follows.
      while (p > 0 && is_spoken(tokens[p - 1].kind) && open_state(tokens[p - 1])) {
        --p;
        if (tokens[p].paragraph_break || sentence_ending(tokens[p].display_text)) break;
      }
    }
    token.paragraph_break = gap_break || (speaker_change && p == i);
    if (p < i) tokens[p].paragraph_break = true;
    if (token.speaker.participant) last_participant = token.speaker.participant;
  }
}

std::vector<ViewOverlay> view_overlays(std::span<const EditRow* const> rows) {
  std::vector<ViewOverlay> overlays;
  for (const EditRow* row : rows) {
    if (auto overlay = row->payload.view_overlay(row->seq)) overlays.push_back(std::move(*overlay));
  }
  return overlays;
}

Projection project(const ProjectionInput& input) {
  Overlaid overlaid = apply_overlays(input);

  std::vector<Frames> boundaries;
  boundaries.reserve(input.pauses.size() + input.sounds.size());
  for (const auto& [start, end] : input.pauses) boundaries.push_back(start);
  for (const auto& [start, end] : input.sounds) boundaries.push_back(start);
  std::ranges::sort(boundaries);

  std::vector<TrackTokens> tracks;
  tracks.reserve(input.tracks.size());
  for (std::size_t t = 0; t < input.tracks.size(); ++t) {
    const TrackTranscript& track = input.tracks[t];
    const TrackDrafts& drafts = overlaid.drafts[t];
    const lexicon::Lexicon lexicon =
        track.locale ? lexicon::Lexicon::for_locale(*track.locale, input.discourse_fillers) : lexicon::Lexicon{};
    const std::vector<bool> fillers = engine_kinds(drafts.engine, boundaries, lexicon);
    TrackTokens tokens;
    tokens.recognised.reserve(drafts.engine.size());
    for (std::size_t i = 0; i < drafts.engine.size(); ++i) {
      tokens.recognised.push_back(
          word_token(drafts.engine[i], track, fillers[i] ? TokenKind::filler : TokenKind::word, input));
    }
    for (const Draft& draft : drafts.inserted) {
      tokens.inserted.push_back(
          word_token(draft, track, inserted_kind(draft, lexicon) ? TokenKind::filler : TokenKind::word, input));
    }
    tracks.push_back(std::move(tokens));
  }

  std::vector<Token> pauses;
  for (const auto& [start, end] : input.pauses) {
    pauses.push_back(wordless_token(PauseRef{start, end}, input.cuts, TokenKind::pause, start, end));
  }
  std::vector<Token> sounds;
  for (const auto& [start, end] : input.sounds) {
    if (std::ranges::find(input.dismissed_sounds, FrameSpan{start, end}) != input.dismissed_sounds.end()) {
      continue;
    }
    // An inserted word over most of the sound stands in its place.
    const overlay::Span sound{start, end};
    const bool replaced = std::ranges::any_of(overlaid.drafts, [&](const TrackDrafts& track) {
      return std::ranges::any_of(track.inserted,
                                 [&](const Draft& draft) { return overlay::mostly_inside(sound, range_of(draft)); });
    });
    if (replaced) continue;
    sounds.push_back(wordless_token(SoundRef{start, end}, input.cuts, TokenKind::sound, start, end));
  }

  Projection out;
  out.tokens = in_view_order(std::move(tracks), std::move(pauses), std::move(sounds));
  mark_paragraphs(out.tokens, input.rate);
  out.orphans = std::move(overlaid.orphans);
  return out;
}

}  // namespace dravenil::core::transcript::view
