#pragma once

// Carry-forward: when a track is transcribed again, the cuts and the words
// kept inside cuts still name words of the old transcript. For every old word
// a cut source or kept source refers to, the new transcript's word that says
// the same thing at about the same time (same lexical form, overlapping most
// of the shorter of the two, not punctuation alone) is added beside it. The
// references to the old transcript stay; only texts that no longer resolve
// are dropped. Pure: the caller installs the results once its commit holds.

#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/stored_transcript.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"

namespace dravenil::session::transcript::carry {

using core::transcript::membership::CutSource;
using core::transcript::membership::KeptSource;

// One carried cut source and whether it differs from the one given.
struct CarriedSource {
  CutSource source;
  bool changed = false;
};

// `old` is the track's previous transcript (none for a first transcript),
// `live` the ids of the transcripts the store holds now.
std::vector<CarriedSource> carry_forward(std::span<const CutSource> sources, const core::StoredTranscript* old,
                                         const core::StoredTranscript& next,
                                         const std::unordered_set<core::TranscriptId>& live);

std::vector<KeptSource> carry_kept(std::span<const KeptSource> kept, const core::StoredTranscript* old,
                                   const core::StoredTranscript& next);

// The source's texts whose reference still resolves once `replaced` is gone:
// those of references that are not engine words, or engine words of another
// live transcript.
std::vector<std::string> resolving_texts(const CutSource& source, const std::unordered_set<core::TranscriptId>& live,
                                         const core::TranscriptId& replaced);

}  // namespace dravenil::session::transcript::carry
