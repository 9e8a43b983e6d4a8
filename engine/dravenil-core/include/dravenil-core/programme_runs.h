#pragma once

// The edited programme as a sequence of output runs: stretches copied
// straight from the source and crossfades across each cut. Playback, the
// offline renderer and the programme correction walk the programme with it.

#include "dravenil-core/edl/edl.h"
#include "dravenil-core/try.h"
#include "dravenil-core/units.h"

#include <algorithm>
#include <cstddef>
#include <span>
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

// One piece of a walk over the programme: fill `out` with source audio from
// `source` on.
struct PlainPiece {
  Frames source;
  std::span<float> out;
};

// One piece of a crossfade run: fill `out` by blending the outgoing audio
// from `outgoing` into the incoming audio from `incoming`; the first frame of
// `out` is `offset` frames into the crossfade of `length` frames. How the two
// are blended is the reader's choice.
struct CrossfadePiece {
  Frames outgoing;
  Frames incoming;
  Frames offset;
  Frames length;
  std::span<float> out;
};

struct Runs {
  std::vector<ProgrammeRun> runs;  // in output order
  std::vector<Frames> starts;      // the output frame where each run begins (ascending)
  Frames length;                   // the programme's output length

  // At most 2 × joins + 1 runs: a plain run before each crossfade that does
  // not begin where the previous run ended, a crossfade per join with a
  // length, and a final plain run up to the output length.
  static Runs make(const edl::Playlist& playlist);

  // Walks the programme from output frame `from` through `out`: finds the
  // run holding `from` (binary search over the starts), calls `read` with a
  // PlainPiece or a CrossfadePiece for each stretch of a run, and zeroes
  // the frames at or past the programme's end. `read` returns an
  // expected<void, E>; its first error ends the walk and is returned.
  template <class Read>
  auto render(Frames from, std::span<float> out, Read&& read) const -> decltype(read(PlainPiece{}));

  friend bool operator==(const Runs&, const Runs&) = default;
};

template <class Read>
auto Runs::render(Frames from, std::span<float> out, Read&& read) const -> decltype(read(PlainPiece{})) {
  std::size_t done = 0;
  Frames p = from;
  auto at = std::upper_bound(starts.begin(), starts.end(), p);
  std::size_t i = at == starts.begin() ? 0 : static_cast<std::size_t>(at - starts.begin()) - 1;
  while (done < out.size() && p < length && i < runs.size()) {
    const Frames offset = p.saturating_sub(starts[i]);
    const Frames run_length = std::visit([](const auto& r) { return r.length; }, runs[i]);
    Frames remaining = std::min(run_length.saturating_sub(offset), length - p);
    if (remaining.value == 0) {
      ++i;
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - done, remaining.value));
    const std::span<float> piece = out.subspan(done, n);
    if (const auto* plain = std::get_if<PlainRun>(&runs[i])) {
      DRAVENIL_TRY(read(PlainPiece{plain->source.saturating_add(offset), piece}));
    } else {
      const auto& fade = std::get<CrossfadeRun>(runs[i]);
      DRAVENIL_TRY(read(CrossfadePiece{fade.outgoing.saturating_add(offset), fade.incoming.saturating_add(offset),
                                       offset, fade.length, piece}));
    }
    done += n;
    p = p.saturating_add(Frames{n});
    if (n == remaining.value) ++i;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), 0.0f);
  return {};
}

}  // namespace dravenil::core
