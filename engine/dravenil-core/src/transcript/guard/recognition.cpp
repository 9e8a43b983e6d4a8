#include "dravenil-core/transcript/guard/recognition.h"

#include "cell_rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dravenil::core::transcript::guard {
namespace {

Frames piece_end_position(const Recognition::Keep& piece) { return piece.position + (piece.end - piece.start); }

// The first piece whose recogniser audio ends after `position`.
std::vector<Recognition::Keep>::const_iterator piece_after(const std::vector<Recognition::Keep>& keeps,
                                                           Frames position) {
  return std::ranges::upper_bound(keeps, position, {}, piece_end_position);
}

// The raised-cosine ramp at `distance` frames into an edge one cell long.
double edge_ramp(std::uint64_t distance, Frames cell) {
  return 0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(distance) / static_cast<double>(cell.value)));
}

}  // namespace

std::optional<Recognition::Range> Recognition::cut(Range run, CellState state, SampleRate rate) const {
  const std::uint64_t second = rate.value;
  const std::uint64_t run_length = (run.second - run.first).value;
  Frames start;
  Frames end;
  if (state == CellState::quiet) {
    if (run_length <= second) return std::nullopt;
    const Frames half_second{divide_to_even(second, 2)};
    start = run.first.saturating_add(half_second);
    end = run.second.saturating_sub(half_second);
  } else if (state == CellState::foreign) {
    if (run_length < divide_to_even(3 * second, 10)) return std::nullopt;
    const Frames one{divide_to_even(second, 10)};
    start = run.first.saturating_add(Frames{one.value / 2});
    if (run.first > Frames{0}) start = start.saturating_add(one);
    end = run.second.saturating_sub(Frames{one.value - one.value / 2});
    if (run.second < length) end = end.saturating_sub(one);
  } else {
    return std::nullopt;
  }
  if (start >= end) return std::nullopt;
  return Range{start, end};
}

void Recognition::keep(Frames start, Frames end) {
  if (start >= end) return;
  const Frames position = keeps.empty() ? Frames{0} : piece_end_position(keeps.back());
  keeps.push_back({start, end, position});
}

std::optional<Recognition::Range> Recognition::restore(Frames a, Frames b) const {
  if (a >= b || a >= total) return std::nullopt;
  const auto piece = piece_after(keeps, a);
  if (piece == keeps.end() || piece->position > a) return std::nullopt;
  return Range{piece->start + (a - piece->position),
               piece->start + (std::min(b, piece_end_position(*piece)) - piece->position)};
}

Result<void> Recognition::read_into(Frames position, std::span<float> out, TrackAudio& source) const {
  const Frames count{out.size()};
  if (position.value > UINT64_MAX - count.value || position + count > total)
    return std::unexpected(EngineError::InvalidRange{});
  if (keeps.empty()) return read_source(position, out, source);
  std::size_t written = 0;
  for (auto piece = piece_after(keeps, position); piece != keeps.end() && written < out.size(); ++piece) {
    const Frames at = std::max(position + Frames{written}, piece->position);
    const std::size_t n = std::min<std::uint64_t>(out.size() - written, (piece_end_position(*piece) - at).value);
    if (auto read = read_source(piece->start + (at - piece->position), out.subspan(written, n), source); !read)
      return read;
    written += n;
  }
  return {};
}

Result<void> Recognition::read_source(Frames frame, std::span<float> out, TrackAudio& source) const {
  if (auto read = source.read(frame, out); !read) return read;
  const Frames read_end = frame.saturating_add(Frames{out.size()});
  auto range = std::ranges::upper_bound(foreign, frame, {}, &Range::second);
  for (; range != foreign.end() && range->first < read_end; ++range) {
    const auto [start, end] = *range;
    const bool fades_out = start > Frames{0};
    const bool fades_in = end < length;
    for (Frames x = std::max(start, frame); x < std::min(end, read_end); x += Frames{1}) {
      double gain = 0.0;
      const std::uint64_t from_start = (x - start).value;
      const std::uint64_t to_end = (end - Frames{1} - x).value;
      if (fades_out && from_start < cell.value) gain = edge_ramp(from_start, cell);
      if (fades_in && to_end < cell.value) gain = std::max(gain, edge_ramp(to_end, cell));
      out[(x - frame).value] *= static_cast<float>(gain);
    }
  }
  return {};
}

}  // namespace dravenil::core::transcript::guard
