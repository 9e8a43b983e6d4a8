#pragma once

// Publishing the next transcript epoch view. Each costly piece of a view (the
// alignment index, the frame level cache, the lane partition) is kept beside
// the key of what it was made from and reused while that key is equal; the
// epoch counter rises whenever anything a cut plan or clean-up list depends
// on has changed, so work planned against an older epoch can be refused.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/edit_projection.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_pass.h"
#include "dravenil-core/transcript/alignment/alignment_index.h"
#include "dravenil-core/transcript/alignment/alignment_pass.h"
#include "dravenil-core/transcript/lanes/lane_partition.h"
#include "dravenil-core/transcript/view/transcript_projection.h"
#include "dravenil-core/units.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/epoch_caches.h"

namespace dravenil::session::transcript {
struct TranscriptStore;
namespace refresh {
struct Inputs;
}
}  // namespace dravenil::session::transcript

namespace dravenil::session::transcript::epoch {

// The stored alignment passes that apply to the current transcripts, and what
// building their index needs.
struct AlignmentInputs {
  std::vector<core::transcript::alignment::AlignmentPass> passes;  // in stored order
  std::uint64_t generation = 0;                                    // the alignment store's
  core::transcript::alignment::ProfileRows profiles;
  core::transcript::alignment::TrackEngines engines;
};

// The alignment inputs of a publication from the stored passes (in stored
// order) and the alignment store's generation: a pass is published only when
// it records no failure, its transcript is its track's current one, and its
// media content is the track's current content.
AlignmentInputs alignment_inputs(std::span<const core::StoredPass> passes, std::uint64_t generation,
                                 const TranscriptStore& store, const refresh::Inputs& inputs);

// What one publication is made from, besides the store.
struct Publication {
  const refresh::Inputs& inputs;
  // The speech level of each track of the inputs, in track order.
  std::span<const std::optional<float>> levels;
  const core::EditProjection& edits;
  // The new view's tokens, already marked with their cuts; read in place,
  // so they must outlive the call.
  std::span<const core::Token> tokens;
  std::vector<core::transcript::view::Orphan> orphans;
  std::map<core::ViewRef, core::CutId> membership;
  // The refresh follows a published transcript: the view was replaced whole.
  bool replaced = false;
  AlignmentInputs alignment;
  // The only places where the tokens can differ from the current index's,
  // when the refresh knows them.
  const std::vector<std::size_t>* touched = nullptr;
};

// Builds the next view, updating the store's index, reference ring, lanes,
// orphans and epoch caches, and swaps it into `slot`. Under the core lock;
// never fails.
void publish(TranscriptStore& store, EpochSlot& slot, Publication publication);

}  // namespace dravenil::session::transcript::epoch
