#pragma once

// Cut membership: which cut run removes each token of the transcript view.
// A cut removes a stretch of audio, not a list of words, so after cuts are
// placed, nudged or undone, or words re-aligned, the tokens are assigned
// again. Three kinds of evidence, in order of authority:
//   1. listing: a token still listed by an active cut's source belongs to it;
//   2. coverage: else the run whose active cuts cover most of the token's
//      audible parts (measured on the frame level cache);
//   3. kept records: a run never claims by overlap a word it recorded as
//      kept; the word is judged at its recorded range instead.
// Tokens are mapped to runs, so all tokens of a multi-cut run carry the
// run's id. Coverage needs levels: list the spans to read with
// membership_reads_with_kept, prefetch them, then decide.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dravenil::core {
struct Token;
}  // namespace dravenil::core

namespace dravenil::core::transcript::membership {

// The frame spans whose levels membership_with_kept reads: every word or
// filler meeting an active cut, in view order, then each recorded range of a
// kept word still in the view that a cut of its run reaches (fade included).
// Duplicates are kept.
std::vector<FrameSpan> membership_reads_with_kept(std::span<const Token> tokens, std::span<const ActiveCut> cuts,
                                                  std::span<const CutSource> sources, std::span<const KeptSource> kept);

// The run of every token that belongs to one; `tokens` in view order,
// `tracks` in the cache's track order. A level the cache lacks ends the call
// with the span to read, and no partial map.
deletion::FrameLevels<std::map<ViewRef, CutId>> membership_with_kept(
    std::span<const Token> tokens, std::span<const TrackId> tracks, std::span<const ActiveCut> cuts,
    std::span<const CutSource> sources, std::span<const KeptSource> kept, const deletion::FrameCache& cache);

// Moves a kept record to the word that replaced its word in a new
// transcript: the recorded range unchanged when the two words have the same
// lexical form and their ranges overlap by most of the shorter; else none.
std::optional<FrameSpan> carry_range(std::string_view old_text, Frames old_start, Frames old_end, Frames recorded_start,
                                     Frames recorded_end, std::string_view new_text, Frames new_start, Frames new_end);

}  // namespace dravenil::core::transcript::membership
