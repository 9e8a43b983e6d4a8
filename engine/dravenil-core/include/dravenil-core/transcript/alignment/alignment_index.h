#pragma once

// The engine's read-only view of every stored forced-alignment pass that is
// still valid for one transcript epoch. A stored placement is trusted only
// while its word and the word's neighbours on the track are unchanged (the
// validity basis); passes of an earlier transcript or an unknown profile
// are ignored. The index answers which pass to trust for a group of words,
// where a word lies under a chosen pass, where an unplaced word lies by
// interpolation, and which words are aligned at all.
//
// Built once per epoch, immutable afterwards, shared read-only between
// threads.

#include "dravenil-core/ids.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/alignment/alignment_anchors.h"
#include "dravenil-core/transcript/alignment/alignment_pass.h"
#include "dravenil-core/transcript/alignment/alignment_profile.h"
#include "dravenil-core/transcript/alignment/validity_basis.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dravenil::core::transcript::alignment {

// An interpolated position of a word the aligner left unplaced.
struct Derived {
  Frames start;
  Frames end;
  // The word had a kept (fallback) placement, whether or not it was used.
  bool from_kept = false;
  friend bool operator==(const Derived&, const Derived&) = default;
};

// An accepted pass, reduced to its still-valid rows.
struct IndexedPass {
  // Every valid row: its placement, or nothing when the word is in the
  // pass but unplaced.
  std::unordered_map<TokenRef, std::optional<WordSpan>> words;
  // Interpolated positions of unplaced words (whole passes of whisper
  // tracks only).
  std::unordered_map<TokenRef, Derived> derived;
  TrackId track;
  std::uint64_t created_seq = 0;
  PassKind kind = PassKind::whole;

  PassChoice choice() const { return {created_seq, kind}; }
  // The pass holds every token of the run, each an engine word, and placed
  // its first and its last. False for an empty run.
  bool covers(std::span<const Token* const> run) const;
  // The placement of a word, when the pass placed it.
  std::optional<WordSpan> placed(const TokenRef& key) const;
};

using ProfileRows = std::unordered_map<TrackId, alignment::profile::Row>;
using TrackEngines = std::unordered_map<TrackId, Engine>;

class AlignmentIndex {
 public:
  // An index of no passes: nothing is alignable.
  AlignmentIndex() = default;

  // `tokens` in transcript order; `passes` in ascending created_seq (later
  // ones win ties); `engines` names the speech engine of each track's
  // transcript. Never fails.
  static AlignmentIndex make(std::span<const Token> tokens, std::vector<AlignmentPass> passes, ProfileRows profiles,
                             const TrackEngines& engines);

  // An engine word with a track that a whole pass aligned, whose display
  // text the aligner can spell.
  bool alignable(const Token& token) const;

  // Where the token lies under the chosen pass: its placement there, or
  // its own times when it is not alignable, nothing is chosen, the pass is
  // not in the index or did not place it.
  WordSpan range(const Token& token, const std::optional<PassChoice>& choice) const;

  // The interpolated position of an engine word under a chosen whole pass.
  std::optional<Derived> derived(const Token& token, const std::optional<PassChoice>& choice) const;

  // The references of the group's alignable engine words on `track`.
  std::vector<TokenRef> keys(const TrackId& track, std::span<const Token* const> group) const;

  // The pass to trust for a group on `track`: of the passes holding every
  // key (placed or not), a whole pass before any window pass, then the
  // latest. Nothing when the group has no key or no pass holds them all.
  std::optional<PassChoice> choose(const TrackId& track, std::span<const Token* const> group) const;

  // As `choose` for the anchors' group, but a window pass must also cover
  // the anchors' context run.
  std::optional<PassChoice> covering(const TrackId& track, const Anchors& anchors) const;

  const std::vector<IndexedPass>& passes() const { return passes_; }
  const std::unordered_map<TokenRef, ValidityBasis>& basis() const { return basis_; }
  const std::unordered_set<TrackId>& whole_tracks() const { return whole_tracks_; }
  const std::unordered_set<TokenRef>& aligned() const { return aligned_; }
  const ProfileRows& profiles() const { return profiles_; }

 private:
  const IndexedPass* find(const TrackId& track, const PassChoice& choice) const;
  std::optional<PassChoice> best(const TrackId& track, std::span<const TokenRef> keys, const Anchors* anchors) const;

  std::vector<IndexedPass> passes_;
  std::unordered_map<TokenRef, ValidityBasis> basis_;
  std::unordered_set<TrackId> whole_tracks_;
  std::unordered_set<TokenRef> aligned_;
  ProfileRows profiles_;
};

namespace derived {

// One word of a track as interpolation sees it.
struct Entry {
  enum class State : std::uint8_t { placed, unplaced, absent };
  State state = State::absent;
  std::optional<WordSpan> placed;
  TokenRef key;
  Frames start;  // the word's own times
  Frames end;
};

// The own times of a run of words mapped proportionally onto [to_start,
// to_end); every word gets the whole target when the run has no length.
std::vector<WordSpan> proportional(std::span<const WordSpan> own, Frames to_start, Frames to_end);

// The interpolated positions of a whole pass's unplaced words: each run of
// unplaced words between placed ones (or the ends of the track's list) is
// spread over the gap the placed ones leave, a kept placement inside the
// gap taking precedence. A word absent from the pass cancels its run.
std::unordered_map<TokenRef, Derived> derive(std::span<const Token> tokens, const TrackId& track,
                                             const TranscriptId& transcript,
                                             const std::unordered_map<TokenRef, std::optional<WordSpan>>& words,
                                             const std::unordered_map<TokenRef, WordSpan>& kept);

}  // namespace derived
}  // namespace dravenil::core::transcript::alignment
