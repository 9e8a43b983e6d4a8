#include "dravenil-core/transcript/lanes/lane_partition.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "dravenil-core/blake3.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/lanes/lane_spans.h"

namespace dravenil::core::transcript::lanes {
namespace {

constexpr std::string_view partition_domain = "dravenil.lanes.partition.v1";

void put_u64(Blake3Hasher& hasher, std::uint64_t value) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  hasher.update(bytes);
}

// 10 ms at the rate, halves away from zero.
Frames lane_fade(std::uint32_t rate) { return Frames{(std::uint64_t{rate} + 50) / 100}; }

// The tokens of each of `tracks`, in view order.
std::unordered_map<TrackId, std::vector<Token>> tokens_by_track(view::TokenRange tokens,
                                                                std::span<const TrackId> tracks) {
  std::unordered_map<TrackId, std::vector<Token>> grouped;
  for (const TrackId& track : tracks) grouped.try_emplace(track);
  tokens.each([&](const Token& token) {
    if (!token.track) return;
    if (auto it = grouped.find(*token.track); it != grouped.end()) it->second.push_back(token);
  });
  return grouped;
}

std::vector<TrackId> input_tracks(const LaneInputs& inputs) {
  std::vector<TrackId> tracks;
  for (const LaneInput& input : inputs.tracks) tracks.push_back(input.track);
  return tracks;
}

}  // namespace

std::vector<Lane> track_lanes(const LaneInput& input, std::span<const Token> tokens, Frames length, Frames fade) {
  const std::vector<lanes::OwnedToken> owned = lanes::owners(tokens);
  const std::vector<lanes::OwnedSpan> spans = lanes::spans(owned, length, fade);

  std::vector<lanes::Owner> distinct;
  for (const lanes::OwnedSpan& s : spans)
    if (std::ranges::find(distinct, s.owner) == distinct.end()) distinct.push_back(s.owner);

  const auto whole = [&](std::optional<ParticipantId> participant) {
    return std::vector<Lane>{
        Lane{LaneId{std::move(participant), input.track}, {LaneSpan{Frames{0}, length, Frames{0}, Frames{0}}}}};
  };
  if (distinct.size() == 1 && !distinct.front().is_unclear()) return whole(distinct.front().participant);
  if (distinct.size() < 2) return whole(input.binding);

  std::ranges::stable_partition(distinct, [](const lanes::Owner& o) { return !o.is_unclear(); });
  std::vector<Lane> result;
  result.reserve(distinct.size());
  for (const lanes::Owner& owner : distinct) {
    Lane lane{LaneId{owner.participant, input.track}, {}};
    for (const lanes::OwnedSpan& s : spans)
      if (s.owner == owner) lane.spans.push_back(s.span);
    result.push_back(std::move(lane));
  }
  return result;
}

TrackDigest track_digest(const TrackLanes& lanes) {
  Blake3Hasher hasher;
  hasher.update(lanes.track.uuid().bytes());
  if (lanes.lanes.size() < 2) {
    hasher.update(std::array<std::uint8_t, 1>{0x00});
    return hasher.finalize();
  }
  hasher.update(std::array<std::uint8_t, 1>{0x01});
  struct Entry {
    Frames start;
    Frames end;
    const LaneId* lane;
  };
  std::vector<Entry> entries;
  for (const Lane& lane : lanes.lanes)
    for (const LaneSpan& span : lane.spans) entries.push_back({span.start, span.end, &lane.id});
  std::ranges::stable_sort(entries, {}, &Entry::start);
  put_u64(hasher, entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.lane->participant) {
      hasher.update(std::array<std::uint8_t, 1>{0x01});
      hasher.update(e.lane->participant->uuid().bytes());
    } else {
      hasher.update(std::array<std::uint8_t, 1>{0x00});
    }
    put_u64(hasher, e.start.value);
    // The last lane runs to the end whatever the project length, so a
    // longer recording alone does not change the digest.
    put_u64(hasher, i + 1 == entries.size() ? std::numeric_limits<std::uint64_t>::max() : e.end.value);
  }
  return hasher.finalize();
}

Partition::Partition() : Partition(assembled({}, {}, LaneInputs{{}, Frames{0}, 1})) {}

Partition Partition::assembled(std::vector<TrackLanes> lanes, std::vector<TrackDigest> digests,
                               const LaneInputs& inputs) {
  Blake3Hasher hasher;
  hasher.update(partition_domain);
  put_u64(hasher, digests.size());
  for (const TrackDigest& digest : digests) hasher.update(digest);
  Partition p{Raw{}};
  p.lanes_ = std::move(lanes);
  p.digests_ = std::move(digests);
  p.inputs_ = inputs.tracks;
  p.id_ = hasher.finalize();
  p.length_ = inputs.length;
  p.rate_ = inputs.rate;
  return p;
}

Partition Partition::of(view::TokenRange tokens, const LaneInputs& inputs) {
  auto grouped = tokens_by_track(tokens, input_tracks(inputs));
  const Frames fade = lane_fade(inputs.rate);
  std::vector<TrackLanes> lanes;
  std::vector<TrackDigest> digests;
  for (const LaneInput& input : inputs.tracks) {
    lanes.push_back(TrackLanes{input.track, track_lanes(input, grouped[input.track], inputs.length, fade)});
    digests.push_back(track_digest(lanes.back()));
  }
  return assembled(std::move(lanes), std::move(digests), inputs);
}

std::optional<Partition> Partition::refreshed(const Partition& previous, view::TokenRange tokens,
                                              const LaneInputs& inputs, const std::unordered_set<TrackId>& changed) {
  const bool same_frame = previous.length_ == inputs.length && previous.rate_ == inputs.rate;
  std::vector<std::optional<std::size_t>> reusable;
  reusable.reserve(inputs.tracks.size());
  bool all = true;
  for (const LaneInput& input : inputs.tracks) {
    std::optional<std::size_t> at;
    if (same_frame && !changed.contains(input.track))
      if (auto it = std::ranges::find(previous.inputs_, input); it != previous.inputs_.end())
        at = static_cast<std::size_t>(it - previous.inputs_.begin());
    all = all && at.has_value();
    reusable.push_back(at);
  }
  if (all && inputs.tracks.size() == previous.inputs_.size()) return std::nullopt;

  // Only the tracks laid out again need their tokens.
  std::vector<TrackId> again;
  for (std::size_t i = 0; i < inputs.tracks.size(); ++i)
    if (!reusable[i] || *reusable[i] >= previous.lanes_.size()) again.push_back(inputs.tracks[i].track);
  auto grouped = tokens_by_track(tokens, again);
  const Frames fade = lane_fade(inputs.rate);
  std::vector<TrackLanes> lanes;
  std::vector<TrackDigest> digests;
  for (std::size_t i = 0; i < inputs.tracks.size(); ++i) {
    const LaneInput& input = inputs.tracks[i];
    if (reusable[i] && *reusable[i] < previous.lanes_.size()) {
      lanes.push_back(previous.lanes_[*reusable[i]]);
      digests.push_back(previous.digests_[*reusable[i]]);
      continue;
    }
    lanes.push_back(TrackLanes{input.track, track_lanes(input, grouped[input.track], inputs.length, fade)});
    digests.push_back(track_digest(lanes.back()));
  }
  return assembled(std::move(lanes), std::move(digests), inputs);
}

const TrackLanes* Partition::of_track(const TrackId& track) const {
  for (const TrackLanes& lanes : lanes_)
    if (lanes.track == track) return &lanes;
  return nullptr;
}

}  // namespace dravenil::core::transcript::lanes
