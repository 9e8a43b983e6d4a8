#include "dravenil-core/transcript/guard/ownership.h"

#include "cell_rounding.h"
#include "dravenil-core/transcript/guard/recognition.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dravenil::core::transcript::guard {
namespace {

// IEEE total order: -NaN < -inf < … < -0 < +0 < … < +inf < +NaN.
std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

bool totally_less(double a, double b) { return total_order_key(a) < total_order_key(b); }

CellState state_of(std::uint8_t voiced, std::uint8_t owners, std::uint8_t bit) {
  if ((owners & bit) != 0) return owners == bit ? CellState::own : CellState::shared;
  return voiced != 0 ? CellState::foreign : CellState::quiet;
}

}  // namespace

namespace grid {
double power(std::span<const float> samples) {
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * static_cast<double>(s);
  return sum;
}
}  // namespace grid

namespace ownership {

double median(std::span<double> values) {
  if (values.empty()) return 0.0;
  const std::size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end(), totally_less);
  const double upper = values[mid];
  if (values.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), totally_less);
  return (lower + upper) / 2.0;
}

std::optional<std::size_t> loudest(const TrackLevels& levels, std::uint8_t tracks, std::size_t column) {
  std::optional<std::size_t> best;
  for (std::size_t t = 0; t < max_tracks; ++t) {
    if ((tracks & (1U << t)) == 0) continue;
    if (!best || !totally_less(levels[t][column], levels[*best][column])) best = t;
  }
  return best;
}

std::uint8_t keep_point(const TrackLevels& levels, const PairGains& gains, std::uint8_t candidates,
                        std::size_t column) {
  std::uint8_t kept = 0;
  const bool alone = std::popcount(candidates) == 1;
  for (std::size_t d = 0; d < max_tracks; ++d) {
    const auto bit_d = static_cast<std::uint8_t>(1U << d);
    if ((candidates & bit_d) == 0) continue;
    // The power the other candidates' speech is expected to put into d's
    // microphone.
    double leak = 0.0;
    for (std::size_t g = 0; g < max_tracks && !alone; ++g) {
      if (g == d || (candidates & (1U << g)) == 0 || !gains[g][d]) continue;
      leak += std::pow(10.0, (levels[g][column] - *gains[g][d]) / 10.0);
    }
    if (alone || leak == 0.0 || levels[d][column] > 10.0 * std::log10(leak) + 9.0) kept |= bit_d;
  }
  if (kept != 0) return kept;
  const auto fallback = loudest(levels, candidates, column);
  return fallback ? static_cast<std::uint8_t>(1U << *fallback) : std::uint8_t{0};
}

void smooth(std::span<const std::uint8_t> voiced, std::span<std::uint8_t> owners, std::uint8_t bit) {
  const std::size_t cells = std::min(voiced.size(), owners.size());
  std::optional<std::size_t> gap;
  for (std::size_t i = 0; i < cells; ++i) {
    if ((owners[i] & bit) != 0) {
      if (gap && i - *gap < 3 && *gap > 0 && (owners[*gap - 1] & bit) != 0)
        for (std::size_t j = *gap; j < i; ++j) owners[j] |= bit;
      gap.reset();
    } else if (voiced[i] != 0) {
      if (!gap) gap = i;
    } else {
      gap.reset();
    }
  }
}

}  // namespace ownership

std::size_t Ownership::cells() const { return std::min(voiced.size(), owners.size()); }

Frames Ownership::cell_start(std::size_t cell) const {
  return Frames{divide_to_even(static_cast<std::uint64_t>(cell) * rate.value, 10)};
}

Result<Recognition> Ownership::recognition(std::size_t track, Frames origin, Frames length, bool plan,
                                           bool apply) const {
  if (track >= tracks || track >= max_tracks) return std::unexpected(EngineError::InvalidRange{});
  Recognition r;
  r.origin = origin;
  r.length = length;
  r.total = length;
  r.cell = Frames{divide_to_even(rate.value, 10)};
  Frames kept_from{0};
  if (apply) {
    const auto bit = static_cast<std::uint8_t>(1U << track);
    const std::size_t n = cells();
    const auto relative = [&](std::size_t cell) { return std::min(cell_start(cell).saturating_sub(origin), length); };
    for (std::size_t i = 0; i < n;) {
      const CellState state = state_of(voiced[i], owners[i], bit);
      std::size_t j = i + 1;
      while (j < n && state_of(voiced[j], owners[j], bit) == state) ++j;
      const Recognition::Range run{relative(i), relative(j)};
      i = j;
      if (run.first >= run.second) continue;
      if (state == CellState::foreign) r.foreign.push_back(run);
      if (!plan) continue;
      if (auto left_out = r.cut(run, state, rate)) {
        r.keep(kept_from, left_out->first);
        kept_from = left_out->second;
      }
    }
  }
  if (plan) {
    r.keep(kept_from, length);
    r.total = r.keeps.empty() ? Frames{0} : r.keeps.back().position + (r.keeps.back().end - r.keeps.back().start);
  }
  return r;
}

}  // namespace dravenil::core::transcript::guard
