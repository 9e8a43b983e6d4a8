#pragma once

// An open state at 100 Hz (one 10 ms grid frame per sample) with ready tracks
// whose caches hold given levels, and stored transcripts for them: the ground
// the transcript refresh, epoch publication, pause set and rebuild tests stand on.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/stored_transcript.h"
#include "new_open_fixture.h"
#include "session/open.h"
#include "track_rows.h"

namespace dravenil::session::testing {

inline constexpr std::uint32_t kGridRate = 100;

class EpochFixture : public NewOpen {
 public:
  void SetUp() override {
    NewOpen::SetUp();
    open->rate = core::SampleRate{kGridRate};
  }

  // A ready track named `content` whose cache holds `samples`.
  core::TrackId add_track(std::string_view content, const std::vector<float>& samples) {
    Track track{imported_row(content, samples.size()), core::TrackState{core::TrackState::Ready{}}, nullptr};
    const auto file = dir / (std::string(content) + ".f32");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    auto cache = audio::TrackCache::open_at(file, track.id(), samples.size());
    EXPECT_TRUE(cache.has_value());
    if (cache) track.cache = std::make_shared<const audio::TrackCache>(std::move(*cache));
    const core::TrackId id = track.id();
    open->tracks.push_back(std::move(track));
    return id;
  }

  // Stores a transcript of words [start, end) for `track`.
  core::TranscriptId add_words(const core::TrackId& track, std::vector<std::pair<std::uint64_t, std::uint64_t>> spans,
                               std::optional<float> level = 0.5F) {
    core::StoredTranscript transcript{core::TranscriptId::make(),
                                      track,
                                      core::Engine::apple,
                                      *core::Locale::make("en-US"),
                                      std::nullopt,
                                      {},
                                      std::nullopt,
                                      0};
    int n = 0;
    for (auto [start, end] : spans)
      transcript.words.push_back(
          core::Word{"word" + std::to_string(n++), core::Frames{start}, core::Frames{end}, std::nullopt, false});
    transcript.speech_level = level;
    open->transcripts.transcripts.insert_or_assign(track, transcript);
    open->transcripts.revision.value += 1;
    return transcript.id;
  }

  // The common ground: pauses from 50 frames on, and track "a" of 300 frames
  // with words at [0, 50) and [150, 200), speech under them and silence
  // elsewhere. Answers the track; `transcript` is set to its words' id.
  core::TrackId add_spoken_track() {
    open->settings.long_pause = core::Frames{50};
    const core::TrackId track = add_track("a", speech(300, {{0, 50}, {150, 200}}));
    transcript = add_words(track, {{0, 50}, {150, 200}});
    return track;
  }

  // Speech at `level` over [start, end) of `length` samples of silence.
  static std::vector<float> speech(std::uint64_t length, std::vector<std::pair<std::uint64_t, std::uint64_t>> spans,
                                   float level = 0.5F) {
    std::vector<float> samples(length, 0.0F);
    for (auto [start, end] : spans)
      for (std::uint64_t i = start; i < end && i < length; ++i) samples[i] = level;
    return samples;
  }

  core::TranscriptId transcript;
};

}  // namespace dravenil::session::testing
