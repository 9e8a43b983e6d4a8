#pragma once

// Aliasing reduction between neighbouring subbands of long blocks: the
// inverse of the decoder's butterflies, so a decoder restores the MDCT lines.

#include <array>
#include <span>

#include "dravenil-mp3/codec/frame.h"

namespace dravenil::mp3::codec::encode::antialias {

struct Weights {
  std::array<float, 8> cs{};
  std::array<float, 8> ca{};
};

// cs and ca of ISO/IEC 11172-3 Table B.9, built once per process.
const Weights& weights();

void expand(frame::BlockType block_type, bool window_switching_flag, bool mixed_block_flag,
            std::span<float, 576> lines);

}  // namespace dravenil::mp3::codec::encode::antialias
