#include "transcript/alignment/aligned_edges.h"

#include "dravenil-core/transcript/alignment/alignment_spelling.h"

#include <algorithm>
#include <array>

namespace dravenil::core::transcript::alignment {
namespace {

// Hangover kept clear of a neighbour on a track without a timing row.
constexpr double default_hangover = 0.01;

struct LexicalSpan {
  Frames from;
  Frames to;
};

LexicalSpan lexical_span(const deletion::Shape& shape) {
  LexicalSpan span{shape.lexical.front().from, shape.lexical.front().to};
  for (const deletion::Piece& piece : shape.lexical) {
    span.from = std::min(span.from, piece.from);
    span.to = std::max(span.to, piece.to);
  }
  return span;
}

const Token* token_at(const deletion::Table& table, std::optional<std::size_t> position) {
  return position ? &table.token(*position) : nullptr;
}

}  // namespace

namespace aligned {

bool on_aligned_track(const deletion::Table& table, std::size_t position,
                      const std::unordered_set<TrackId>& aligned_tracks) {
  const auto& track = table.token(position).track;
  return track && !aligned_tracks.empty() && aligned_tracks.contains(*track);
}

}  // namespace aligned

bool uses_alignment(const deletion::Table& table, const deletion::Shape& shape, const deletion::PositionSet& excluded) {
  if (!table.alignment || shape.lexical.empty()) return false;
  const std::unordered_set<TrackId>& whole = table.alignment->whole_tracks();
  const auto on_whole_track = [&](std::optional<std::size_t> position) {
    return position && aligned::on_aligned_track(table, *position, whole);
  };
  const LexicalSpan span = lexical_span(shape);
  if (on_whole_track(table.previous_word(span.from, excluded)) || on_whole_track(table.next_word(span.to, excluded)))
    return true;
  return std::any_of(shape.lexical.begin(), shape.lexical.end(),
                     [&](const deletion::Piece& piece) { return on_whole_track(piece.position); });
}

std::optional<Edges> Edges::make(const deletion::Table& table, const deletion::Shape& shape,
                                 const deletion::PositionSet& excluded) {
  if (!uses_alignment(table, shape, excluded)) return std::nullopt;
  Edges edges;
  edges.index_ = table.alignment;
  const AlignmentIndex& index = *edges.index_;

  const deletion::Piece* last_piece = &shape.lexical.front();
  for (const deletion::Piece& piece : shape.lexical) {
    edges.tokens_.push_back(&table.token(piece.position));
    if (piece.to >= last_piece->to) last_piece = &piece;  // the later on equal ends
  }
  edges.first_ = edges.tokens_.front();
  edges.last_ = &table.token(last_piece->position);
  const LexicalSpan span = lexical_span(shape);
  edges.previous_ = token_at(table, table.previous_word(span.from, excluded));
  edges.next_ = token_at(table, table.next_word(span.to, excluded));

  const std::array<const Token*, 4> edge_tokens{edges.first_, edges.last_, edges.previous_, edges.next_};
  for (const Token* token : edge_tokens) {
    if (!token || !token->track || edges.choices_.contains(*token->track)) continue;
    edges.choices_.emplace(*token->track, aligned_edges::needed_choice(table, index, *token->track, edges.tokens_));
  }

  // A track of the part whose edge words cannot anchor the choice takes
  // the pass that best holds its own first and last word of the part.
  std::vector<TrackId> part_tracks;
  for (const Token* token : edges.tokens_) {
    if (token->track && std::find(part_tracks.begin(), part_tracks.end(), *token->track) == part_tracks.end())
      part_tracks.push_back(*token->track);
  }
  for (const TrackId& track : part_tracks) {
    const bool anchored = std::any_of(edge_tokens.begin(), edge_tokens.end(),
                                      [&](const Token* t) { return t && t->track == track && index.alignable(*t); });
    if (anchored) continue;
    const auto on_track = [&](const Token* t) { return t->track == track; };
    const Token* first = *std::find_if(edges.tokens_.begin(), edges.tokens_.end(), on_track);
    const Token* last = *std::find_if(edges.tokens_.rbegin(), edges.tokens_.rend(), on_track);
    const std::array<const Token*, 2> ends{first, last};
    edges.choices_.insert_or_assign(track, index.choose(track, ends));
  }
  edges.derived_ = true;
  return edges;
}

std::optional<PassChoice> Edges::choice_of(const Token& token) const {
  if (!token.track) return std::nullopt;
  const auto it = choices_.find(*token.track);
  return it == choices_.end() ? std::nullopt : it->second;
}

WordSpan Edges::placed(const Token& token, bool any_derived) const {
  const auto choice = choice_of(token);
  if (derived_) {
    const auto d = index_->derived(token, choice);
    if (d && (any_derived || d->from_kept || !alignment::spelling::spellable(token.display_text)))
      return {d->start, d->end};
  }
  return index_->range(token, choice);
}

WordSpan Edges::range(const Token& token) const { return placed(token, false); }

WordSpan Edges::neighbour(const Token& token) const { return placed(token, true); }

Edges::Cover Edges::cover() const {
  const WordSpan first = range(*first_);
  const WordSpan last = range(*last_);
  Cover out{first_, last_, first.start, last.end};
  for (const Token* token : tokens_) {
    const bool with_first = token->track == first_->track;
    const bool with_last = token->track == last_->track;
    if (with_first && with_last) continue;
    const WordSpan r = range(*token);
    if (!with_first && r.start < out.start) {
      out.start = r.start;
      out.first = token;
    }
    if (!with_last && r.end > out.end) {
      out.end = r.end;
      out.last = token;
    }
  }
  return out;
}

Edges::Hangovers Edges::hangovers() const {
  const auto row_of = [&](const Token& token) -> const alignment::profile::Row* {
    if (!token.track) return nullptr;
    const auto it = index_->profiles().find(*token.track);
    return it == index_->profiles().end() ? nullptr : &it->second;
  };
  const auto* before = row_of(previous_ ? *previous_ : *first_);
  const auto* after = row_of(next_ ? *next_ : *last_);
  return {before ? before->hangover_before : default_hangover, after ? after->hangover_after : default_hangover};
}

PlacementFacts Edges::facts(const deletion::Table& table, std::span<const ViewRef> context) const {
  PlacementFacts out;
  for (const Token* token : {first_, last_, previous_, next_}) {
    if (token && std::find(out.refs.begin(), out.refs.end(), token->ref) == out.refs.end())
      out.refs.push_back(token->ref);
  }
  for (const TrackId& track : table.input->tracks) {
    if (const auto it = choices_.find(track); it != choices_.end()) out.choices.emplace_back(track, it->second);
  }
  for (const ViewRef& ref : context) {
    const auto position = table.position(ref);
    if (!position) continue;
    const Token& token = table.token(*position);
    const WordSpan r = range(token);
    out.recorded.push_back(RecordedToken{token.ref, r.start, r.end});
  }
  return out;
}

bool Edges::departs() const {
  if (!derived_) return false;
  for (const Token* token : tokens_) {
    if (range(*token) != index_->range(*token, choice_of(*token))) return true;
  }
  for (const Token* token : {previous_, next_}) {
    if (token && neighbour(*token) != index_->range(*token, choice_of(*token))) return true;
  }
  return false;
}

Edges Edges::today() const {
  Edges copy = *this;
  copy.derived_ = false;
  return copy;
}

RecordedToken Edges::record_bystander(const Token& token) const {
  std::optional<PassChoice> choice;
  if (token.track) {
    if (const auto it = choices_.find(*token.track); it != choices_.end()) {
      choice = it->second;
    } else {
      const std::array<const Token*, 1> alone{&token};
      choice = index_->choose(*token.track, alone);
    }
  }
  WordSpan r = index_->range(token, choice);
  if (derived_) {
    if (const auto d = index_->derived(token, choice)) r = {d->start, d->end};
  }
  return RecordedToken{token.ref, r.start, r.end};
}

namespace aligned_edges {

std::optional<PassChoice> needed_choice(const deletion::Table& table, const AlignmentIndex& index, const TrackId& track,
                                        std::span<const Token* const> tokens) {
  std::vector<std::size_t> positions;
  for (const Token* token : tokens) {
    if (!index.alignable(*token)) continue;
    if (const auto position = table.position(token->ref)) positions.push_back(*position);
  }
  const auto around = anchors(table.input->tokens, track, positions);
  if (!around) return std::nullopt;
  if (auto covered = index.covering(track, *around)) return covered;
  return index.choose(track, around->group);
}

}  // namespace aligned_edges
}  // namespace dravenil::core::transcript::alignment
