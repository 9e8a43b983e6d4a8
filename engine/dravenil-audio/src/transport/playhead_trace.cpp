#include "transport/playhead_trace.h"

#include <algorithm>

namespace dravenil::audio {

namespace {

std::uint64_t length_of(const core::edl::KeptRange& r) {
  return r.end.value > r.start.value ? r.end.value - r.start.value : 0;
}

}  // namespace

Traced trace(const core::edl::Playlist& old, const core::edl::Playlist& now, std::uint64_t p, std::uint64_t limit) {
  const auto& o = old.ranges;
  const auto& n = now.ranges;

  // The source frame s under the old playhead and the rest e of its kept
  // range; past the programme, the end of the last range with nothing left.
  std::uint64_t s = o.empty() ? 0 : o.back().end.value;
  std::uint64_t e = 0;
  std::size_t oi = o.size();  // the old range holding s, o.size() when none
  for (std::uint64_t before = 0, i = 0; i < o.size(); ++i) {
    const std::uint64_t len = length_of(o[i]);
    if (p < before + len) {
      s = o[i].start.value + (p - before);
      e = len - (p - before);
      oi = i;
      break;
    }
    before += len;
  }

  Traced t;
  std::uint64_t l = 0;
  std::size_t ni = n.size();
  for (std::size_t i = 0; i < n.size(); ++i) {
    const std::uint64_t m = n[i].start.value;
    const std::uint64_t end = n[i].end.value;
    if (end <= s) {
      l += length_of(n[i]);
      continue;
    }
    ni = i;
    if (m <= s) {
      t.position = l + (s - m);
      t.common = std::min(end - s, e);
    } else {
      t.position = l;
      t.skipped = std::min(e, m - s);
      t.common = std::min(end - m, e - t.skipped);
    }
    break;
  }
  if (ni == n.size()) {
    t.position = now.output_length.value;
    return t;
  }

  // The common audio ends both kept ranges together: it goes on through
  // the ranges that both programmes keep alike.
  const std::uint64_t from = std::max(s, n[ni].start.value);
  const bool ends_new = from + t.common == n[ni].end.value;
  const bool ends_old = oi < o.size() && t.skipped + t.common == e;
  if (!ends_new || !ends_old || t.common == 0) return t;
  for (std::size_t a = oi + 1, b = ni + 1; a < o.size() && b < n.size() && t.common < limit; ++a, ++b) {
    if (o[a].start != n[b].start) break;
    const std::uint64_t la = length_of(o[a]);
    const std::uint64_t lb = length_of(n[b]);
    t.common += std::min(la, lb);
    if (la != lb) break;
  }
  return t;
}

}  // namespace dravenil::audio
