#pragma once

// The polyphase analysis filterbank: 32 subbands, 18 slots of 32 samples per
// granule. The channel's history holds the last 512 input samples, newest
// first (history[0] is the newest).

#include <array>
#include <span>

namespace dravenil::mp3::codec::encode::filterbank {

using History = std::array<float, 512>;
using Subbands = std::array<float, 576>;  // subband sb, slot s at 18·sb + s

// The analysis window C[i]: the standard's synthesis window D[i] / 32.
const std::array<float, 512>& window();
// M[k][i] = cos((2k + 1)(i − 16)π/64), in double, stored as float.
const std::array<std::array<float, 64>, 32>& matrix();

// Consumes input[0, 576) and advances the history. With fewer than 576
// samples it returns zeros and leaves the history as it was.
Subbands analyze(std::span<const float> input, History& history);

}  // namespace dravenil::mp3::codec::encode::filterbank
