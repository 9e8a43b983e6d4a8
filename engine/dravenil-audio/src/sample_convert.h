#pragma once

// Conversion of FFmpeg's decoded frames into interleaved 32-bit floats.

extern "C" {
#include <libavutil/frame.h>
}

#include <cstddef>
#include <vector>

namespace dravenil::audio::detail {

// Replaces `out` with the frame's samples, interleaved, every NaN or infinity
// replaced by +0.0. Integer samples are scaled to [-1, 1). Gives false for a
// sample format it does not know.
bool to_interleaved(const AVFrame& frame, std::size_t channels, std::vector<float>& out);

}  // namespace dravenil::audio::detail
