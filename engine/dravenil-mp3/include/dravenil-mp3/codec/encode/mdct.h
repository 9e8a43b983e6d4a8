#pragma once

// The MDCT from 32 subbands of 18 slots to 576 spectral lines, with the
// block-type windows of window switching. Long blocks give line 18·sb + k
// (k 0…17); short blocks give line k (0…5) of window w (0…2) at 18·sb + 3k + w.
// The overlap keeps the previous granule's subband samples, already
// frequency-inverted. Lines are scaled by 4/N (1/9 long, 1/3 short).

#include <array>

#include "dravenil-mp3/codec/frame.h"

namespace dravenil::mp3::codec::encode::mdct {

using Lines = std::array<float, 576>;
using Overlap = std::array<float, 576>;  // 32 subbands × 18

struct Kernels {
  std::array<std::array<float, 36>, 4> windows{};  // by block type; short unused
  std::array<std::array<float, 18>, 36> long_kernel{};
  std::array<std::array<float, 6>, 12> short_kernel{};
  std::array<float, 12> short_window{};
};

// Built once per process.
const Kernels& kernels();

Lines forward(const std::array<float, 576>& subbands, frame::BlockType block_type, Overlap& overlap);

}  // namespace dravenil::mp3::codec::encode::mdct
