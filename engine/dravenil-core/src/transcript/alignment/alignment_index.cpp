#include "dravenil-core/transcript/alignment/alignment_index.h"

#include "dravenil-core/transcript/alignment/alignment_spelling.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace dravenil::core::transcript::alignment {
namespace {

std::optional<TokenRef> engine_key(const Token& token) {
  const TokenRef::Engine* word = engine_word(token);
  if (!word) return std::nullopt;
  return TokenRef{*word};
}

// The (track, transcript) pairs of the current engine words: a pass made
// against any other transcript of its track is stale.
std::set<std::pair<TrackId, TranscriptId>> current_transcripts(std::span<const Token> tokens) {
  std::set<std::pair<TrackId, TranscriptId>> out;
  for (const Token& token : tokens) {
    const TokenRef::Engine* word = engine_word(token);
    if (word && token.track) out.emplace(*token.track, word->transcript_id);
  }
  return out;
}

}  // namespace

bool IndexedPass::covers(std::span<const Token* const> run) const {
  if (run.empty()) return false;
  for (const Token* token : run) {
    const auto key = engine_key(*token);
    if (!key || !words.contains(*key)) return false;
  }
  return placed(*engine_key(*run.front())).has_value() && placed(*engine_key(*run.back())).has_value();
}

std::optional<WordSpan> IndexedPass::placed(const TokenRef& key) const {
  const auto it = words.find(key);
  return it == words.end() ? std::nullopt : it->second;
}

AlignmentIndex AlignmentIndex::make(std::span<const Token> tokens, std::vector<AlignmentPass> passes,
                                    ProfileRows profiles, const TrackEngines& engines) {
  AlignmentIndex index;
  index.basis_ = validity::basis(tokens);
  index.profiles_ = std::move(profiles);
  std::unordered_map<TokenRef, TrackId> track_of;
  for (const Token& token : tokens) {
    if (const auto key = engine_key(token); key && token.track) track_of.insert_or_assign(*key, *token.track);
  }

  const auto transcripts = current_transcripts(tokens);
  for (AlignmentPass& pass : passes) {
    if (!alignment::profile::is_trusted(pass.profile) || !transcripts.contains({pass.track_id, pass.transcript_id}))
      continue;
    if (pass.kind == PassKind::whole) index.whole_tracks_.insert(pass.track_id);

    IndexedPass indexed{{}, {}, pass.track_id, pass.created_seq, pass.kind};
    std::unordered_map<TokenRef, WordSpan> kept;
    for (const AlignmentRow& row : pass.words) {
      const auto current = index.basis_.find(row.token_key);
      if (current == index.basis_.end() || current->second != row.basis()) continue;
      const auto track = track_of.find(row.token_key);
      if (track == track_of.end() || track->second != pass.track_id) continue;
      indexed.words.insert_or_assign(row.token_key, row.placed);
      if (!row.placed && row.kept) kept.insert_or_assign(row.token_key, *row.kept);
    }
    for (const auto& entry : indexed.words) index.aligned_.insert(entry.first);

    const auto engine = engines.find(pass.track_id);
    if (pass.kind == PassKind::whole && engine != engines.end() && engine->second == Engine::whisper) {
      indexed.derived = alignment::derived::derive(tokens, pass.track_id, pass.transcript_id, indexed.words, kept);
    }
    index.passes_.push_back(std::move(indexed));
  }
  return index;
}

bool AlignmentIndex::alignable(const Token& token) const {
  return engine_word(token) && token.track && whole_tracks_.contains(*token.track) &&
         alignment::spelling::spellable(token.display_text);
}

// The last of equal passes, as choosing prefers it.
const IndexedPass* AlignmentIndex::find(const TrackId& track, const PassChoice& choice) const {
  for (auto it = passes_.rbegin(); it != passes_.rend(); ++it) {
    if (it->track == track && it->choice() == choice) return &*it;
  }
  return nullptr;
}

WordSpan AlignmentIndex::range(const Token& token, const std::optional<PassChoice>& choice) const {
  const WordSpan own{token.start, token.end};
  if (!choice || !alignable(token)) return own;
  const IndexedPass* pass = find(*token.track, *choice);
  if (!pass) return own;
  return pass->placed(*engine_key(token)).value_or(own);
}

std::optional<Derived> AlignmentIndex::derived(const Token& token, const std::optional<PassChoice>& choice) const {
  const auto key = engine_key(token);
  if (!choice || choice->kind != PassKind::whole || !key || !token.track) return std::nullopt;
  const IndexedPass* pass = find(*token.track, *choice);
  if (!pass) return std::nullopt;
  const auto it = pass->derived.find(*key);
  if (it == pass->derived.end()) return std::nullopt;
  return it->second;
}

std::vector<TokenRef> AlignmentIndex::keys(const TrackId& track, std::span<const Token* const> group) const {
  std::vector<TokenRef> out;
  for (const Token* token : group) {
    if (token->track == track && alignable(*token)) out.push_back(*engine_key(*token));
  }
  return out;
}

std::optional<PassChoice> AlignmentIndex::best(const TrackId& track, std::span<const TokenRef> keys,
                                               const Anchors* anchors) const {
  if (keys.empty()) return std::nullopt;
  const IndexedPass* best = nullptr;
  const auto rank = [](const IndexedPass& p) { return std::pair{p.kind == PassKind::whole, p.created_seq}; };
  for (const IndexedPass& pass : passes_) {
    if (pass.track != track) continue;
    if (!std::all_of(keys.begin(), keys.end(), [&](const TokenRef& key) { return pass.words.contains(key); })) continue;
    if (anchors && pass.kind == PassKind::window && !pass.covers(anchors->context)) continue;
    // On a full tie the later pass wins.
    if (!best || rank(pass) >= rank(*best)) best = &pass;
  }
  if (!best) return std::nullopt;
  return best->choice();
}

std::optional<PassChoice> AlignmentIndex::choose(const TrackId& track, std::span<const Token* const> group) const {
  return best(track, keys(track, group), nullptr);
}

std::optional<PassChoice> AlignmentIndex::covering(const TrackId& track, const Anchors& anchors) const {
  return best(track, keys(track, anchors.group), &anchors);
}

namespace derived {
namespace {

Frames rounded(double frames) {
  if (!(frames > 0.0)) return Frames{0};
  const double r = std::round(frames);
  if (r >= 18446744073709551616.0) return Frames::max();
  return Frames{static_cast<std::uint64_t>(r)};
}

}  // namespace

std::vector<WordSpan> proportional(std::span<const WordSpan> own, Frames to_start, Frames to_end) {
  std::vector<WordSpan> out;
  out.reserve(own.size());
  if (own.empty()) return out;
  const Frames v = own.front().start;
  const Frames m = own.back().end;
  if (!(m > v)) {
    out.assign(own.size(), WordSpan{to_start, to_end});
    return out;
  }
  const double o = static_cast<double>(to_start.value);
  const double scale =
      (static_cast<double>(to_end.value) - o) / (static_cast<double>(m.value) - static_cast<double>(v.value));
  const auto map = [&](Frames t) {
    return rounded(o + (static_cast<double>(t.value) - static_cast<double>(v.value)) * scale);
  };
  for (const WordSpan& span : own) out.push_back({map(span.start), map(span.end)});
  return out;
}

std::unordered_map<TokenRef, Derived> derive(std::span<const Token> tokens, const TrackId& track,
                                             const TranscriptId& transcript,
                                             const std::unordered_map<TokenRef, std::optional<WordSpan>>& words,
                                             const std::unordered_map<TokenRef, WordSpan>& kept) {
  using State = Entry::State;
  std::vector<Entry> entries;
  for (const Token& token : tokens) {
    const TokenRef::Engine* word = engine_word(token);
    if (token.track != track || !word || word->transcript_id != transcript) continue;
    const TokenRef key{*word};
    const auto found = words.find(key);
    const State state = found == words.end() ? State::absent : found->second ? State::placed : State::unplaced;
    entries.push_back({state, found == words.end() ? std::nullopt : found->second, key, token.start, token.end});
  }

  std::unordered_map<TokenRef, Derived> out;
  std::size_t i = 0;
  while (i < entries.size()) {
    if (entries[i].state != State::unplaced) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    while (i < entries.size() && entries[i].state == State::unplaced) ++i;
    const std::size_t last = i - 1;  // the run is [first, last]
    const Entry* before = first > 0 ? &entries[first - 1] : nullptr;
    const Entry* after = i < entries.size() ? &entries[i] : nullptr;
    if ((before && before->state != State::placed) || (after && after->state != State::placed)) continue;

    const Frames gap_start = before ? before->placed->end : entries[first].start;
    const Frames gap_end = std::max(after ? after->placed->start : entries[last].end, gap_start);
    std::vector<WordSpan> own;
    for (std::size_t k = first; k <= last; ++k) own.push_back({entries[k].start, entries[k].end});
    const auto spread = proportional(own, gap_start, gap_end);
    for (std::size_t k = first; k <= last; ++k) {
      Derived d{spread[k - first].start, spread[k - first].end, false};
      if (const auto fallback = kept.find(entries[k].key); fallback != kept.end()) {
        d.from_kept = true;
        const Frames start = std::max(fallback->second.start, gap_start);
        const Frames end = std::min(fallback->second.end, gap_end);
        if (start < end) {
          d.start = start;
          d.end = end;
        }
      }
      out.insert_or_assign(entries[k].key, d);
    }
  }
  return out;
}

}  // namespace derived
}  // namespace dravenil::core::transcript::alignment
