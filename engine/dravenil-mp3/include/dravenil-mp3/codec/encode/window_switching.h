#pragma once

// The block types of a frame's two granules. An attack in a granule asks for
// short blocks there; the granule before a short one becomes a start block,
// the one after a stop block. Granule 1 is always short or normal, so the
// decision carries into the next frame through `next_short`.

#include <span>

#include "dravenil-mp3/codec/frame.h"

namespace dravenil::mp3::codec::encode::window_switching {

struct BlockTypes {
  frame::BlockType granule0 = frame::BlockType::normal;
  frame::BlockType granule1 = frame::BlockType::normal;
};

// From the attacks of both granules and the previous frame's next_short,
// which is updated.
BlockTypes decide(bool attack0, bool attack1, bool& next_short);

// The attacks of one frame: granule 0 from input samples 0…575, granule 1
// from 576…1151, on the left channel and, when it shows none, the right.
// An empty right channel means mono.
BlockTypes decide_for_frame(std::span<const float> left, std::span<const float> right, bool& next_short);

}  // namespace dravenil::mp3::codec::encode::window_switching
