#include "dravenil-core/mask_table.h"

#include <algorithm>
#include <variant>

namespace dravenil::core {

namespace {

// A stretch [start, end) of the track's own timeline: one lane held, or a
// ramp from one lane to the next beginning at `start` (progress 0).
struct Piece {
  Frames start;
  Frames end;
  MaskSide side;
};

// A side in force from `offset` frames into a run.
struct Placed {
  Frames offset;
  MaskSide side;
};

struct Entry {
  Frames start;
  Frames fade;
  std::uint32_t lane;
};

std::vector<Piece> pieces_of(std::span<const Lane> lanes) {
  std::vector<Entry> entries;
  for (std::size_t n = 0; n < lanes.size(); ++n)
    for (const LaneSpan& span : lanes[n].spans)
      entries.push_back({span.start, span.fade_in, static_cast<std::uint32_t>(n)});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
  std::vector<Piece> pieces;
  if (entries.empty()) return pieces;
  pieces.reserve(2 * entries.size());
  Frames p{0};
  std::uint32_t current = entries.front().lane;
  auto add = [&](Frames start, Frames end, MaskSide side) {
    if (start < end) pieces.push_back({start, end, side});
  };
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const Frames w{e.fade.value <= 1 ? 1 : e.fade.value};
    const Frames r = e.start.saturating_sub(Frames{w.value / 2});
    add(p, r, MaskSide{current, current, Frames{0}, Frames{0}});
    add(r, r.saturating_add(w), MaskSide{current, e.lane, Frames{0}, w});
    p = r.saturating_add(w);
    current = e.lane;
  }
  add(p, Frames::max(), MaskSide{current, current, Frames{0}, Frames{0}});
  return pieces;
}

// The sides heard over source frames [a, a + n), each from its offset.
void sides_of(const std::vector<Piece>& pieces, Frames a, Frames n, std::vector<Placed>& out) {
  out.clear();
  const Frames stop = a.saturating_add(n);
  auto it = std::upper_bound(pieces.begin(), pieces.end(), a, [](Frames x, const Piece& p) { return x < p.end; });
  for (; it != pieces.end() && it->start < stop; ++it) {
    const Frames from = std::max(it->start, a);
    MaskSide side = it->side;
    if (side.width.value != 0) side.progress = side.progress + (from - it->start);
    out.push_back({from - a, side});
  }
}

// The side in force at offset k: the last one placed at or before it.
const MaskSide* side_at(const std::vector<Placed>& sides, Frames k, MaskSide& scratch) {
  const Placed* found = nullptr;
  for (const Placed& s : sides) {
    if (s.offset > k) break;
    found = &s;
  }
  if (!found) return nullptr;
  scratch = found->side;
  if (scratch.width.value != 0) scratch.progress = scratch.progress + (k - found->offset);
  return &scratch;
}

}  // namespace

MaskTable MaskTable::make(const Runs& runs, std::span<const Lane> lanes) {
  if (lanes.size() < 2) return MaskTable{};
  const std::vector<Piece> pieces = pieces_of(lanes);
  std::vector<MaskSegment> segments;
  std::vector<Placed> outgoing;
  std::vector<Placed> incoming;
  std::vector<Frames> offsets;
  Frames o{0};
  for (const ProgrammeRun& run : runs.runs) {
    if (const auto* plain = std::get_if<PlainRun>(&run)) {
      sides_of(pieces, plain->source, plain->length, outgoing);
      for (const Placed& s : outgoing)
        segments.push_back({o.saturating_add(s.offset), s.side, MaskSide{}, Frames{0}, Frames{0}});
      o = o.saturating_add(plain->length);
      continue;
    }
    const auto& fade = std::get<CrossfadeRun>(run);
    sides_of(pieces, fade.outgoing, fade.length, outgoing);
    sides_of(pieces, fade.incoming, fade.length, incoming);
    offsets.clear();
    for (const Placed& s : outgoing) offsets.push_back(s.offset);
    for (const Placed& s : incoming) offsets.push_back(s.offset);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (Frames k : offsets) {
      MaskSide left;
      MaskSide right;
      if (side_at(outgoing, k, left) && side_at(incoming, k, right))
        segments.push_back({o.saturating_add(k), left, right, k, fade.length});
    }
    o = o.saturating_add(fade.length);
  }
  return MaskTable(std::move(segments));
}

std::size_t MaskTable::find(std::size_t cursor, Frames frame) const {
  const std::size_t n = segments_.size();
  auto holds = [&](std::size_t i) {
    return segments_[i].start <= frame && (i + 1 == n || segments_[i + 1].start > frame);
  };
  for (std::size_t i = cursor; i < n && i < cursor + 3; ++i)
    if (holds(i)) return i;
  auto it = std::upper_bound(segments_.begin(), segments_.end(), frame,
                             [](Frames f, const MaskSegment& s) { return f < s.start; });
  if (it == segments_.begin()) return n;
  return static_cast<std::size_t>(it - segments_.begin()) - 1;
}

}  // namespace dravenil::core
