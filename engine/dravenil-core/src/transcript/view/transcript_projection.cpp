#include "dravenil-core/transcript/view/transcript_projection.h"

#include <algorithm>
#include <limits>

#include "dravenil-core/edit_row.h"
#include "dravenil-core/text.h"
#include "range_tests.h"
#include "transcript/view/filler_kinds.h"
#include "transcript/view/projection_basis.h"
#include "transcript/view/view_order.h"
#include "transcript/view/word_edits.h"
#include "transcript/view/word_token.h"

namespace dravenil::core::transcript::view {
namespace {

constexpr std::uint32_t max_u32 = std::numeric_limits<std::uint32_t>::max();

std::uint32_t clamp_u32(std::uint64_t n) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, max_u32)); }

const LexicalForm lexical_form = [](std::string_view text) { return lexicon::lexical(text); };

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

// Marks the paragraphs; with `changed`, appends each place whose mark differs
// from the one it had, ascending, in the same single pass.
void mark_breaks(std::vector<Token>& tokens, std::uint32_t rate, std::vector<std::size_t>* changed) {
  std::vector<bool> before;
  std::vector<bool> after;
  if (changed) {
    before.resize(tokens.size());
    after.resize(tokens.size());
  }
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
    if (changed) before[i] = token.paragraph_break;
    token.paragraph_break = gap_break || (speaker_change && p == i);
    if (changed) after[i] = token.paragraph_break;
    if (p < i) {
      tokens[p].paragraph_break = true;
      if (changed) after[p] = true;
    }
    if (token.speaker.participant) last_participant = token.speaker.participant;
  }
  if (!changed) return;
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (before[i] != after[i]) changed->push_back(i);
}

// The recognised draft `i` with its edit, if it has one.
Draft edited(const Draft& recognised, const std::map<std::size_t, WordEdit>& edits, std::size_t i) {
  Draft draft = recognised;
  if (const auto edit = edits.find(i); edit != edits.end()) edit->second.apply_to(draft);
  return draft;
}

// The recognised words whose edit differs between two edit lists, ascending.
std::vector<std::size_t> changed_words(const std::map<std::size_t, WordEdit>& before,
                                       const std::map<std::size_t, WordEdit>& after) {
  std::vector<std::size_t> changed;
  auto b = before.begin();
  auto a = after.begin();
  while (b != before.end() || a != after.end()) {
    if (a == after.end() || (b != before.end() && b->first < a->first)) {
      changed.push_back((b++)->first);
    } else if (b == before.end() || a->first < b->first) {
      changed.push_back((a++)->first);
    } else {
      if (!(b->second == a->second)) changed.push_back(a->first);
      ++a;
      ++b;
    }
  }
  return changed;
}

Projection project_with(const ProjectionInput& input, ProjectionBasis* keep) {
  std::vector<std::vector<Draft>> recognised;
  recognised.reserve(input.tracks.size());
  for (const TrackTranscript& track : input.tracks) recognised.push_back(engine_drafts(track));
  WordEdits edits = word_edits(input.tracks, recognised, input.overlays);

  std::vector<Frames> boundaries;
  boundaries.reserve(input.pauses.size() + input.sounds.size());
  for (const auto& [start, end] : input.pauses) boundaries.push_back(start);
  for (const auto& [start, end] : input.sounds) boundaries.push_back(start);
  std::ranges::sort(boundaries);

  std::vector<TrackTokens> tracks;
  tracks.reserve(input.tracks.size());
  for (std::size_t t = 0; t < input.tracks.size(); ++t) {
    const TrackTranscript& track = input.tracks[t];
    const TrackWordEdits& track_edits = edits.tracks[t];
    std::vector<Draft>& drafts = recognised[t];
    lexicon::Lexicon lexicon =
        track.locale ? lexicon::Lexicon::for_locale(*track.locale, input.discourse_fillers) : lexicon::Lexicon{};
    // The edits go onto the drafts for the tokens and come off again after:
    // the basis keeps the drafts as recognised.
    for (const auto& [i, edit] : track_edits.recognised) edit.apply_to(drafts[i]);
    FillerKinds kinds(classification_texts(drafts, lexical_form), drafts, boundaries, lexicon);
    const auto kind_of = [&kinds](std::size_t i) { return kinds.filler(i) ? TokenKind::filler : TokenKind::word; };
    const auto with_cut = [&input](Token token) {
      if (const auto cut = input.cuts.find(token.ref); cut != input.cuts.end()) token.cut = cut->second;
      return token;
    };
    TrackTokens tokens;
    tokens.recognised.reserve(drafts.size());
    for (std::size_t i = 0; i < drafts.size(); ++i)
      tokens.recognised.push_back(with_cut(word_token(drafts[i], track, kind_of(i), input.retired)));
    for (const auto& [i, edit] : track_edits.recognised) {
      drafts[i].correction.reset();
      drafts[i].speaker_override = {};
    }
    for (const Draft& draft : track_edits.inserted) {
      const TokenKind kind = inserted_kind(draft, lexicon) ? TokenKind::filler : TokenKind::word;
      tokens.inserted.push_back(with_cut(word_token(draft, track, kind, input.retired)));
    }
    tracks.push_back(std::move(tokens));
    if (keep) {
      TrackTranscript bare = track;
      bare.words.clear();
      keep->tracks.push_back(std::move(bare));
      keep->lexicons.push_back(std::move(lexicon));
      keep->kinds.push_back(std::move(kinds));
    }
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
    const bool replaced = std::ranges::any_of(edits.tracks, [&](const TrackWordEdits& track) {
      return std::ranges::any_of(track.inserted, [&](const Draft& draft) {
        return overlay::mostly_inside(sound, overlay::Span{draft.start, draft.end});
      });
    });
    if (replaced) continue;
    sounds.push_back(wordless_token(SoundRef{start, end}, input.cuts, TokenKind::sound, start, end));
  }

  Projection out;
  out.tokens = in_view_order(std::move(tracks), std::move(pauses), std::move(sounds));
  mark_paragraphs(out.tokens, input.rate);
  if (!keep) {
    out.orphans = std::move(edits.orphans);
    return out;
  }
  out.orphans = edits.orphans;
  keep->recognised = std::move(recognised);
  keep->retired = input.retired;
  keep->boundaries = std::move(boundaries);
  keep->rate = input.rate;
  keep->edits = std::move(edits);
  return out;
}

// Finds each recognised draft's place among the tokens; false when a place
// is not known for certain (a track listed twice).
bool keeps_positions(ProjectionBasis& basis, std::span<const Token> tokens) {
  std::map<TrackId, std::size_t> track_of;
  for (std::size_t t = 0; t < basis.tracks.size(); ++t)
    if (!track_of.try_emplace(basis.tracks[t].track, t).second) return false;
  basis.positions.resize(basis.tracks.size());
  for (std::size_t t = 0; t < basis.tracks.size(); ++t)
    basis.positions[t].assign(basis.recognised[t].size(), tokens.size());
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    const Token& token = tokens[p];
    const TokenRef* ref = token.ref.as_token();
    const TokenRef::Engine* engine = ref ? ref->as_engine() : nullptr;
    if (engine == nullptr || !token.track) continue;
    const auto track = track_of.find(*token.track);
    if (track == track_of.end()) return false;
    const std::vector<Draft>& drafts = basis.recognised[track->second];
    const auto draft = std::ranges::lower_bound(drafts, std::uint64_t{engine->index}, {}, &Draft::order);
    if (draft == drafts.end() || draft->order != engine->index) return false;
    basis.positions[track->second][static_cast<std::size_t>(draft - drafts.begin())] = p;
  }
  for (const std::vector<std::size_t>& places : basis.positions)
    if (std::ranges::find(places, tokens.size()) != places.end()) return false;
  return true;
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
  return FillerKinds(classification_texts(drafts, lexical_form), drafts, boundaries, lexicon).fillers();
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

void mark_paragraphs(std::vector<Token>& tokens, std::uint32_t rate) { mark_breaks(tokens, rate, nullptr); }

std::vector<ViewOverlay> view_overlays(std::span<const EditRow* const> rows) {
  std::vector<ViewOverlay> overlays;
  for (const EditRow* row : rows) {
    if (auto overlay = row->payload.view_overlay(row->seq)) overlays.push_back(std::move(*overlay));
  }
  return overlays;
}

Projection project(const ProjectionInput& input) { return project_with(input, nullptr); }

Projection project(const ProjectionInput& input, std::shared_ptr<ProjectionBasis>& basis) {
  basis = std::make_shared<ProjectionBasis>();
  Projection out = project_with(input, basis.get());
  if (!keeps_positions(*basis, out.tokens)) basis.reset();
  return out;
}

std::optional<std::vector<std::size_t>> patch_overlays(Projection& projection, ProjectionBasis& basis,
                                                       std::span<const ViewOverlay> overlays) {
  WordEdits next = word_edits(basis.tracks, basis.recognised, overlays);
  for (std::size_t t = 0; t < basis.tracks.size(); ++t)
    if (next.tracks[t].inserted != basis.edits.tracks[t].inserted) return std::nullopt;

  std::vector<Token>& tokens = projection.tokens;
  std::vector<std::size_t> touched;
  for (std::size_t t = 0; t < basis.tracks.size(); ++t) {
    const std::vector<Draft>& recognised = basis.recognised[t];
    const TrackWordEdits& edits = next.tracks[t];
    const std::vector<std::size_t> changed = changed_words(basis.edits.tracks[t].recognised, edits.recognised);
    if (changed.empty()) continue;

    std::vector<Draft> drafts;
    std::vector<std::pair<std::size_t, std::string>> texts;
    for (const std::size_t i : changed) {
      drafts.push_back(edited(recognised[i], edits.recognised, i));
      texts.emplace_back(i, classification_text(drafts.back(), lexical_form));
    }
    std::vector<std::size_t> flipped;
    FillerKinds& kinds = basis.kinds[t];
    kinds.retext(texts, recognised, basis.boundaries, basis.lexicons[t], flipped);

    const std::vector<std::size_t>& positions = basis.positions[t];
    const auto kind_of = [&kinds](std::size_t i) { return kinds.filler(i) ? TokenKind::filler : TokenKind::word; };
    for (std::size_t k = 0; k < changed.size(); ++k) {
      Token& token = tokens[positions[changed[k]]];
      Token fresh = word_token(drafts[k], basis.tracks[t], kind_of(changed[k]), basis.retired);
      fresh.cut = token.cut;
      fresh.paragraph_break = token.paragraph_break;
      token = std::move(fresh);
      touched.push_back(positions[changed[k]]);
    }
    for (const std::size_t i : flipped) {
      tokens[positions[i]].kind = kind_of(i);
      touched.push_back(positions[i]);
    }
  }

  // A changed text or speaker can start or end a paragraph anywhere after it.
  mark_breaks(tokens, basis.rate, &touched);

  projection.orphans = next.orphans;
  basis.edits = std::move(next);
  std::ranges::sort(touched);
  touched.erase(std::ranges::unique(touched).begin(), touched.end());
  return touched;
}

}  // namespace dravenil::core::transcript::view
