#pragma once

// The first steps of planning a deletion: the selected positions are put in
// order and cut into runs of neighbouring tokens, and each run is split again
// wherever an active cut lies inside it, so that every group can become one
// stretch of removed audio. Tokens an active cut already holds are reported
// back instead of being cut twice.

#include "dravenil-core/transcript/deletion/skip.h"
#include "transcript/deletion/part.h"
#include "transcript/deletion/table.h"

#include <cstddef>
#include <vector>

namespace dravenil::core::transcript::deletion::group {

using Sequence = std::vector<std::size_t>;

// The positions inside the table's tokens, ascending, cut into runs of
// consecutive positions; positions past the tokens are dropped.
std::vector<Sequence> sequences(const Table& table, const PositionSet& positions);

struct Grouped {
  std::vector<Part> parts;
  std::vector<Skip> skips;
};

// Every token of the sequences, less the spans of the active cuts, as
// pieces grouped by the pair of active cuts they lie between. Parts of
// different sequences never merge.
Grouped group(const Table& table, const std::vector<Sequence>& sequences);

}  // namespace dravenil::core::transcript::deletion::group
