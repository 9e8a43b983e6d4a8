#pragma once

// The aligner's character vocabulary, generated into vocabulary_table.cpp.

#include "dravenil-core/transcript/alignment/alignment_spelling.h"

#include <array>

namespace dravenil::core::transcript::alignment::vocabulary {

extern const std::array<Row, 9807> table;

}  // namespace dravenil::core::transcript::alignment::vocabulary
