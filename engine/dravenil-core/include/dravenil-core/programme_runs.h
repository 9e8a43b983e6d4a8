#pragma once

// The edited programme as a sequence of output runs: stretches copied
// straight from the source and crossfades across each cut. Playback, the
// offline renderer and the programme correction walk the programme with it.

#include "dravenil-core/edl.h"
#include "dravenil-core/units.h"

#include <variant>
#include <vector>

namespace dravenil::core {

// Copy `length` frames of source audio from `source`.
struct PlainRun {
    Frames source;
    Frames length;
    friend constexpr bool operator==(const PlainRun&, const PlainRun&) = default;
};

// Blend `length` frames of the audio before a cut (from `outgoing`) into the
// audio after it (from `incoming`).
struct CrossfadeRun {
    Frames outgoing;
    Frames incoming;
    Frames length;
    friend constexpr bool operator==(const CrossfadeRun&, const CrossfadeRun&) = default;
};

using ProgrammeRun = std::variant<PlainRun, CrossfadeRun>;

struct Runs {
    std::vector<ProgrammeRun> runs; // in output order
    std::vector<Frames> starts;     // the output frame where each run begins (ascending)
    Frames length;                  // the programme's output length

    // At most 2 × joins + 1 runs: a plain run before each crossfade that does
    // not begin where the previous run ended, a crossfade per join with a
    // length, and a final plain run up to the output length.
    static Runs make(const Playlist& playlist);

    friend bool operator==(const Runs&, const Runs&) = default;
};

}  // namespace dravenil::core
