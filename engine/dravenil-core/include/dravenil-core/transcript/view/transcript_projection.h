#pragma once

// The transcript view: the stored words of every track with the overlay
// edits applied, the pauses and the sounds, as one ordered list of tokens,
// with the overlay edits that no longer find their word.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/transcript/view/draft.h"
#include "dravenil-core/transcript/view/orphan.h"
#include "dravenil-core/transcript/view/speaker_attribute.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

namespace dravenil::core {
struct EditRow;
}  // namespace dravenil::core

namespace dravenil::core::transcript::view {

// One stored word of a track's current transcript.
struct StoredWord {
  std::string text;
  std::optional<float> confidence;
  Frames start;
  Frames end;
};

struct TrackTranscript {
  TrackId track;
  std::optional<std::string> locale;  // chooses the filler lexicon
  std::vector<StoredWord> words;      // in index order
  bool has_transcript = false;        // without one, `words` is ignored
  TranscriptId transcript;
  std::optional<ParticipantId> binding;  // the track's participant
  // The track's current speaker detection, when it has one.
  std::optional<SpeakerDetection> speaker_runs;
};

struct ProjectionInput {
  std::vector<TrackTranscript> tracks;  // in the session's track order
  std::vector<ViewOverlay> overlays;    // the effective overlays, in history order
  std::vector<ParticipantId> retired;   // never assigned by attribution
  std::vector<FrameSpan> pauses;
  std::vector<FrameSpan> sounds;
  std::vector<FrameSpan> dismissed_sounds;  // exact ranges
  std::map<ViewRef, CutId> cuts;            // may be empty
  std::uint32_t rate = 0;
  bool discourse_fillers = false;
};

struct Projection {
  std::vector<Token> tokens;  // in view order
  std::vector<Orphan> orphans;

  // The same view with each token's cut set to its entry in `cuts` (cut
  // membership), or cleared when it has none.
  Projection with_cuts(const std::map<ViewRef, CutId>& cuts) &&;
};

Projection project(const ProjectionInput& input);

// What a projection was made from, kept for patching it (projection_basis.h).
class ProjectionBasis;

// The same, keeping in `basis` what patch_overlays needs; `basis` is left
// empty when the projection cannot be patched (a track listed twice).
Projection project(const ProjectionInput& input, std::shared_ptr<ProjectionBasis>& basis);

// Brings `projection`, made with `basis` kept and maybe patched since, to
// what projecting its input with `overlays` instead gives, when the new
// overlays change only the corrections and speakers of recognised words:
// every token stays in its place and keeps its cut. Answers the places whose
// token changed, ascending; nothing when the inserted words differ, with
// neither the projection nor the basis changed: the view must then be
// projected again.
std::optional<std::vector<std::size_t>> patch_overlays(Projection& projection, ProjectionBasis& basis,
                                                       std::span<const ViewOverlay> overlays);

// The overlays of the given history rows (surviving_overlays), in row order;
// rows of other kinds add nothing. A re-transcribed track's earlier
// corrections and assignments are the session's to drop before projecting.
std::vector<ViewOverlay> view_overlays(std::span<const EditRow* const> rows);

// The drafts of a track's stored words: punctuation-only words are glued to
// the word before them (dropped when there is none).
std::vector<Draft> engine_drafts(const TrackTranscript& track);

// One flag per draft, true for a filler. Two neighbours form a two-word
// filler only when no boundary (pause or sound start) lies between them.
std::vector<bool> engine_kinds(std::span<const Draft> drafts, std::span<const Frames> boundaries,
                               const lexicon::Lexicon& lexicon);

// An inserted word is a filler only when it stands in for a sound.
bool inserted_kind(const Draft& draft, const lexicon::Lexicon& lexicon);

Token wordless_token(const ViewRef& ref, const std::map<ViewRef, CutId>& cuts, TokenKind kind, Frames start,
                     Frames end);

// Sets every token's paragraph_break: after a pause or sound, between
// tracks, after a long gap (1 s, or 0.3 s after a sentence end), and where
// the speaker changes.
void mark_paragraphs(std::vector<Token>& tokens, std::uint32_t rate);

}  // namespace dravenil::core::transcript::view
