#pragma once

// Placing a part from alignment: the protected cut request built from the
// aligned cover of the part and the aligned ranges of its neighbours, with
// the facts the placement relied on. A run of fillers is first grown into
// the silence around it.

#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "transcript/alignment/aligned_edges.h"
#include "transcript/deletion/protected_request.h"
#include "transcript/deletion/shape.h"
#include "transcript/deletion/table.h"
#include "transcript/placement_facts.h"

#include <optional>
#include <span>

namespace dravenil::core::transcript::deletion {

struct RunPlan;

struct Placed {
  // None when no cut fits; the facts then say no_room.
  std::optional<protected_request::Request> request;
  PlacementFacts facts;

  // Records, in the facts, the aligned range of every kept word (not
  // `excluded`, nor the edges' own neighbours) whose audio the cut's room
  // overlaps and whose alignment moved it from its own times.
  Placed with_kept_words(const Table& table, const alignment::Edges& edges, const PositionSet& excluded) &&;
  // The request becomes the plan's only cut; the facts become its facts.
  void apply(RunPlan& plan) const;

  friend bool operator==(const Placed&, const Placed&) = default;
};

// Places the part of `shape` within [lo, hi) by `edges`; a filler run
// (`fillers`, with the input's aligned fillers on) grows into its silence.
// `context` lists the references whose aligned ranges the facts record.
FrameLevels<Placed> place(const Table& table, const FrameCache& cache, const Shape& shape,
                          const alignment::Edges& edges, bool fillers, Frames lo, Frames hi,
                          std::span<const ViewRef> context);

}  // namespace dravenil::core::transcript::deletion
