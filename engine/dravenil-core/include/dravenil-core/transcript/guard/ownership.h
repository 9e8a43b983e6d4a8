#pragma once

// Who owns the speech of each tenth of a second when every speaker has a
// microphone of their own and every microphone hears everyone. The guard scan
// measures the tracks per cell, fits how loudly each speaker leaks into each
// other microphone and settles the owners with the blocks below; each track's
// recogniser is then fed only its own speaker (recognition.h).
//
// Levels are decibels, larger louder. Track sets are bit masks, bit t for
// track t; a recording has at most 8 tracks. Levels and gains outside the
// tracks and cells a caller measured are a contract breach, not an error.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/units.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript::guard {

struct Recognition;

inline constexpr std::size_t max_tracks = 8;

// One level per cell, per track: levels[track][cell].
using TrackLevels = std::vector<std::vector<double>>;

// gains[g][d]: how many decibels quieter track g's speaker is heard in track
// d's microphone than in its own; absent when not known.
using PairGains = std::array<std::array<std::optional<double>, max_tracks>, max_tracks>;

namespace grid {
// The sum of the squared samples, accumulated in double in sample order.
double power(std::span<const float> samples);
}  // namespace grid

namespace ownership {

// The median under the total order of doubles (the list is reordered); the
// mean of the two middle values for an even count; 0 for none.
double median(std::span<double> values);

// The track of `tracks` loudest in `column` (total order; the higher track on
// a tie); nothing for an empty set.
std::optional<std::size_t> loudest(const TrackLevels& levels, std::uint8_t tracks, std::size_t column);

// The candidates that keep their claim to the cell: each is more than 9 dB
// above the speech the other candidates are expected to leak into it (or
// nothing known leaks into it, or it stands alone). When none does, the
// loudest candidate alone.
std::uint8_t keep_point(const TrackLevels& levels, const PairGains& gains, std::uint8_t candidates, std::size_t column);

// Gives the track (`bit`) the short gaps in its own speech: fewer than 3
// voiced cells owned by others, between two cells it owns, not at cell 0.
void smooth(std::span<const std::uint8_t> voiced, std::span<std::uint8_t> owners, std::uint8_t bit);

}  // namespace ownership

// The settled cells of one recording. Cell i begins at frame i × rate / 10,
// rounded to the nearest frame, halves to even.
struct Ownership {
  // Non-zero where anybody speaks.
  std::vector<std::uint8_t> voiced;
  // Bit t set where track t owns the cell; several bits for a shared cell.
  std::vector<std::uint8_t> owners;
  std::uint32_t tracks = 0;
  SampleRate rate;

  // The number of cells: the shorter of the two lists.
  std::size_t cells() const;
  Frames cell_start(std::size_t cell) const;

  // The recogniser plan of `track` over [origin, origin + length). With
  // `apply`, other speakers' speech is muted; with `plan`, long silences and
  // longer foreign speech are left out of the recogniser's audio. An unknown
  // track is an invalid range.
  Result<Recognition> recognition(std::size_t track, Frames origin, Frames length, bool plan, bool apply) const;
};

}  // namespace dravenil::core::transcript::guard
