// The ordinary whisper job's handling of recognised words before they are
// stored, and of errors met while storing them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dravenil-intelligence/job/job_port.h"
#include "dravenil-intelligence/job/whisper_job.h"

namespace dravenil::intelligence::job {
namespace {

using core::EngineError;
using core::TranscriptionFailure;
using core::TranscriptionFailureCode;
using core::transcript::words::EngineWord;

TEST(TrackWords, DropsWordsPastTheTrackCutsLongEndsAndKeepsEchoesOut) {
  // 3 s at 100 Hz.
  const TrackFacts facts{{}, 300, 100};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<EngineWord> words{
      {"first", 0.5, 1.0, std::nullopt},   // kept
      {"echo", 1.0, 1.5, std::nullopt},    // flagged as an echo: kept out
      {"long", 2.5, 9.0, std::nullopt},    // its end is cut to 3 s
      {"open", 2.9, nan, std::nullopt},    // an end that is no number becomes 3 s
      {"edge", 2.996, 3.1, std::nullopt},  // starts at frame 300 once rounded: dropped
      {"late", 4.0, 4.5, std::nullopt},    // past the track: dropped
  };
  const auto kept = track_words(words, {false, true}, facts);
  ASSERT_EQ(kept.words.size(), 4U);
  EXPECT_EQ(kept.keep, (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(kept.words[2].end, 3.0);
  EXPECT_EQ(kept.words[3].end, 3.0);
  EXPECT_EQ(kept.words[0].start, 0.5);
}

// Records the failures a job reports.
class Recorder final : public JobPort {
 public:
  bool cancelled = false;
  std::vector<TranscriptionFailure> failures;

  bool is_cancelled() const override { return cancelled; }
  core::Result<void> mark_running() override { return {}; }
  core::Result<void> progress(float) override { return {}; }
  core::Result<void> fail(const TranscriptionFailure& failure) override {
    failures.push_back(failure);
    return {};
  }
  core::Result<std::vector<float>> read(std::uint64_t, std::uint64_t) override { return std::vector<float>{}; }
  core::Result<void> store_retaining(const std::string&, const std::vector<EngineWord>&,
                                     const std::vector<bool>&) override {
    return {};
  }
};

TEST(StoreFailed, RecordsOnlyTheErrorsThatAreTheJobsFailure) {
  struct Case {
    EngineError error;
    bool cancelled;
    std::optional<TranscriptionFailureCode> recorded;
  };
  const Case cases[] = {
      {EngineError::CacheUnreadable{}, false, TranscriptionFailureCode::read_failed},
      {EngineError::InvalidWordList{}, false, TranscriptionFailureCode::engine_error},
      {EngineError::UnknownSession{}, false, std::nullopt},
      {EngineError::CacheUnreadable{}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.message());
    Recorder port;
    port.cancelled = c.cancelled;
    store_failed(port, c.error);
    if (c.recorded) {
      ASSERT_EQ(port.failures.size(), 1U);
      EXPECT_EQ(port.failures[0], (TranscriptionFailure{*c.recorded, std::nullopt}));
    } else {
      EXPECT_TRUE(port.failures.empty());
    }
  }
}

}  // namespace
}  // namespace dravenil::intelligence::job
