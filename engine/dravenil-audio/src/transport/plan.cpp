#include "transport/plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dravenil-audio/track_cache.h"

namespace dravenil::audio {

using core::Frames;

PlanConstants PlanConstants::of(std::uint32_t rate) {
  const std::uint64_t r = rate;
  PlanConstants c;
  c.ring_size = std::max<std::uint64_t>(r * 4, 1);
  c.start_threshold = r / 4;
  c.starve_limit = r / 4;
  c.lead = r / 40;
  c.edge_fade = (r * 10 + 500) / 1000;
  c.rate = r;
  c.ramp_length = std::max<std::uint32_t>(rate / 100, 1);
  c.crossfade_length = std::max<std::uint32_t>(rate / 100, 1);
  return c;
}

std::uint64_t preview_latency(std::uint32_t rate) { return (static_cast<std::uint64_t>(rate) * 5 + 500) / 1000 + 16; }

PlanTrack::PlanTrack(std::vector<core::LaneId> lanes, core::MaskTable mask, TrackFeed feed, std::vector<float> levels,
                     core::TrackId track)
    : lanes(std::move(lanes)), mask(std::move(mask)), feed(std::move(feed)), levels(std::move(levels)), track(track) {}

PlanTrack::PlanTrack(PlanTrack&& other) noexcept
    : lanes(std::move(other.lanes)),
      mask(std::move(other.mask)),
      feed(std::move(other.feed)),
      levels(std::move(other.levels)),
      track(other.track),
      faulted(other.faulted.load(std::memory_order_relaxed)) {}

namespace {

// The studio levels apply only where the processed audio plays and there is
// exactly one per lane.
std::vector<float> lane_levels(const TransportTrack& t, std::size_t lanes, bool monitor_original) {
  const auto* studio = std::get_if<StudioFeed>(&t.feed);
  const bool processed = studio && studio->processed_available && !monitor_original;
  if (processed && t.levels.size() == lanes) return t.levels;
  return std::vector<float>(lanes, 1.0f);
}

}  // namespace

std::shared_ptr<const Plan> Plan::make(const core::edl::Playlist& playlist, std::uint32_t rate,
                                       std::vector<TransportTrack> tracks, bool monitor_original,
                                       std::optional<PreviewSettings> preview) {
  std::shared_ptr<Plan> plan(new Plan());
  plan->runs = core::Runs::make(playlist);
  plan->tracks.reserve(tracks.size());
  for (TransportTrack& t : tracks) {
    std::vector<core::LaneId> lanes;
    for (const core::Lane& lane : t.lanes) lanes.push_back(lane.id);
    if (lanes.empty()) lanes.push_back(core::LaneId::whole_track(t.track));
    std::vector<float> levels = lane_levels(t, lanes.size(), monitor_original);
    core::MaskTable mask = core::MaskTable::make(plan->runs, t.lanes);
    plan->tracks.emplace_back(std::move(lanes), std::move(mask), std::move(t.feed), std::move(levels), t.track);
  }
  plan->kept = playlist;
  plan->source_end = playlist.ranges.empty() ? 0 : playlist.ranges.back().end.value;
  if (!monitor_original) plan->preview = preview;
  plan->constants = PlanConstants::of(rate);
  plan->monitor_original = monitor_original;
  return plan;
}

std::uint64_t Plan::latency() const { return preview ? preview_latency(preview->rate) : 0; }

const TrackCache* Plan::source(std::size_t i) const {
  if (i >= tracks.size()) return nullptr;
  const TrackFeed& feed = tracks[i].feed;
  if (const auto* c = std::get_if<CacheFeed>(&feed)) return c->cache.get();
  if (const auto* s = std::get_if<StudioFeed>(&feed)) {
    if (s->processed_available && !monitor_original && s->processed) return s->processed.get();
    return s->plain.get();
  }
  return nullptr;
}

namespace {

// Reads a feed's source audio for Runs::render: plain pieces straight from
// the cache, crossfades in blocks of 256 frames with an equal-power blend.
struct FeedReader {
  const TrackCache& cache;
  std::uint64_t end;

  core::Result<void> operator()(const core::PlainPiece& p) const { return cache.read_into(p.source.value, p.out, end); }

  core::Result<void> operator()(const core::CrossfadePiece& p) const {
    constexpr std::size_t block = 256;
    float incoming[block];
    const double length = static_cast<double>(p.length.value);
    for (std::size_t done = 0; done < p.out.size(); done += block) {
      const std::size_t n = std::min(block, p.out.size() - done);
      const std::span<float> a = p.out.subspan(done, n);
      if (auto r = cache.read_into(core::sat_add(p.outgoing.value, done), a, end); !r) return r;
      if (auto r = cache.read_into(core::sat_add(p.incoming.value, done), std::span<float>(incoming, n), end); !r)
        return r;
      for (std::size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(p.offset.value + done + i);
        const double theta = (k + 0.5) / length * (std::numbers::pi / 2.0);
        a[i] = static_cast<float>(a[i] * std::cos(theta) + incoming[i] * std::sin(theta));
      }
    }
    return {};
  }
};

}  // namespace

core::Result<void> Plan::render(const TrackCache& cache, std::uint64_t from, std::span<float> out) const {
  return runs.render(Frames{from}, out, FeedReader{cache, source_end});
}

}  // namespace dravenil::audio
