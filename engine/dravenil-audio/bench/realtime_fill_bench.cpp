// One realtime fill of 512 frames from a programme of 8 tracks at 48 kHz, with
// two cuts: the work the output callback does per block. Rings are topped up
// between timed fills, outside the timing.
//
// Every timed fill plays audio (the programme is longer than all of them).
// Prints the median and the slowest fill in microseconds, for tracks of one
// lane (a uniform gain per strip) and for tracks shared by two speakers
// (every lane's ramp and the lane mask per frame).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "dravenil-audio/transport/realtime_fill.h"
#include "dravenil-audio/transport/render_handle.h"
#include "transport/playback_state.h"

namespace {

namespace fs = std::filesystem;
using namespace dravenil;
using audio::PlaybackState;

constexpr std::uint32_t rate = 48000;
constexpr std::uint64_t frames = 20 * rate;
constexpr std::uint32_t block = 512;
constexpr int tracks = 8;
constexpr int rounds = 1500;  // all within the programme of 20 s

core::TrackId track(int i) {
  core::Uuid::Bytes bytes{};
  bytes[15] = static_cast<std::uint8_t>(i + 1);
  return core::TrackId(core::Uuid(bytes));
}

std::shared_ptr<const audio::TrackCache> write_cache(const fs::path& dir, int i) {
  std::vector<float> samples(frames);
  for (std::uint64_t k = 0; k < frames; ++k) samples[k] = static_cast<float>((k * (i + 3)) % 200) / 400.0f;
  const fs::path path = dir / (std::to_string(i) + ".f32");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(frames * 4));
  auto cache = audio::TrackCache::open_at(path, track(i), frames);
  return std::make_shared<const audio::TrackCache>(std::move(*cache));
}

void top_up(PlaybackState& state, std::vector<float>& scratch) {
  for (std::size_t i = 0; i < state.strips.size(); ++i) {
    audio::SampleRing& ring = state.strips[i].ring;
    const std::uint64_t free = ring.capacity() - ring.buffered();
    if (free < scratch.size()) continue;
    auto produced = state.walk(i, ring.written.load(), scratch);
    if (produced) ring.push(std::span<const float>(scratch.data(), *produced));
  }
}

// With `second_lane_gain` other than 1, the second lane of every track plays
// at that gain, which keeps shared strips on the masked path.
void run(const char* name, const std::vector<audio::TransportTrack>& inputs, const core::edl::Playlist& playlist,
         float second_lane_gain = 1.0f) {
  auto plan = audio::Plan::make(playlist, rate, inputs, false);
  audio::MixMap mix;
  for (const auto& t : plan->tracks)
    if (t.lanes.size() > 1) mix[t.lanes[1]] = audio::TrackMix{second_lane_gain, false, false};
  auto state = PlaybackState::make(plan, 0, std::nullopt, mix);
  std::vector<float> scratch(8192);
  for (int i = 0; i < 30; ++i) top_up(*state, scratch);
  state->rolling = true;
  audio::RenderHandle handle;
  handle.running = true;
  handle.published = state.get();

  std::vector<float> left(block), right(block);
  std::vector<double> micros;
  micros.reserve(rounds);
  for (int r = 0; r < rounds; ++r) {
    top_up(*state, scratch);
    const auto start = std::chrono::steady_clock::now();
    dravenil_rt_fill(reinterpret_cast<std::uint64_t>(&handle), left.data(), right.data(), block);
    const auto took = std::chrono::steady_clock::now() - start;
    micros.push_back(std::chrono::duration<double, std::micro>(took).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("%-36s median %7.2f us   slowest %7.2f us   (%d fills, %llu underruns)\n", name,
              micros[micros.size() / 2], micros.back(), rounds,
              static_cast<unsigned long long>(handle.underruns.load()));
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("dravenil-fill-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const core::edl::Playlist playlist =
      core::edl::Edl::make({core::Cut{core::Frames{96000}, core::Frames{120000}, core::Frames{480}},
                            core::Cut{core::Frames{200000}, core::Frames{201000}, core::Frames{240}}},
                           core::Frames{frames})
          .compile();

  std::vector<audio::TransportTrack> single;
  std::vector<audio::TransportTrack> shared;
  for (int i = 0; i < tracks; ++i) {
    auto cache = write_cache(dir, i);
    single.push_back({{}, {}, audio::CacheFeed{cache}, track(i)});
    core::Uuid::Bytes a{}, b{};
    a[0] = static_cast<std::uint8_t>(2 * i + 1);
    b[0] = static_cast<std::uint8_t>(2 * i + 2);
    std::vector<core::Lane> lanes{{core::LaneId{core::ParticipantId(core::Uuid(a)), track(i)},
                                   {{core::Frames{0}, core::Frames{150000}, core::Frames{0}, core::Frames{480}}}},
                                  {core::LaneId{core::ParticipantId(core::Uuid(b)), track(i)},
                                   {{core::Frames{150000}, core::Frames{frames}, core::Frames{480}, core::Frames{0}}}}};
    audio::TransportTrack two{lanes, {}, audio::CacheFeed{cache}, track(i)};
    shared.push_back(std::move(two));
  }
  run("8 tracks, one lane each", single, playlist);
  run("8 tracks, two speaker lanes each", shared, playlist, 0.5f);
  fs::remove_all(dir);
  return 0;
}
