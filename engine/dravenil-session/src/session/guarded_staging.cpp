#include <cmath>
#include <utility>

#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/core.h"
#include "transcript/guard_input.h"
#include "transcript/staged_transcript.h"

namespace dravenil::session {

using core::EngineError;
using core::transcript::words::EngineWord;
using core::transcript::words::FramedWord;

namespace {

// A time in seconds on the recogniser's input as a frame at `rate`, halves
// to even; none for a time that is not finite, is negative or lies past
// any frame.
std::optional<core::Frames> input_frame(double seconds, core::SampleRate rate) {
  if (!std::isfinite(seconds) || seconds < 0.0) return std::nullopt;
  const double frame = std::nearbyint(seconds * rate.value);
  // 2^64: the first value no frame count reaches.
  if (!(frame < 18446744073709551616.0)) return std::nullopt;
  return core::Frames{static_cast<std::uint64_t>(frame)};
}

// Whisper heard the compact input: each word's range goes back to the track
// frames it was cut from. A word with a time that cannot be placed, or a
// range no kept piece holds, is dropped with its flag.
core::Result<std::vector<core::Word>> words_on_track(const transcript::guard_input::GuardInput& input,
                                                     std::span<const EngineWord> words, const std::vector<bool>& echoes,
                                                     core::Frames limit) {
  const core::SampleRate rate = input.guard()->rate();
  std::vector<FramedWord> framed;
  std::vector<bool> keep;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto start = input_frame(words[i].start, rate);
    const auto end = input_frame(words[i].end, rate);
    if (!start || !end) continue;
    const auto range = input.recognition().restore(*start, *end);
    if (!range) continue;
    framed.push_back(FramedWord{words[i], range->first, range->second});
    keep.push_back(i >= echoes.size() || !echoes[i]);
  }
  return core::transcript::words::words_from_source_frames(framed, limit, keep);
}

}  // namespace

core::Result<transcript::store::StagedTranscript> Core::stage_guarded(const transcript::guard_input::GuardInput& input,
                                                                      core::Engine engine,
                                                                      std::optional<std::string> model,
                                                                      std::span<const EngineWord> words,
                                                                      const std::vector<bool>& echoes) {
  const transcript::job_table::Live live = DRAVENIL_TRY(input.live(*this, false));
  if (live.engine != engine) return std::unexpected(EngineError::UnknownJob{});
  const core::SampleRate rate = input.guard()->rate();
  const core::Frames frames{live.frames};

  std::vector<core::Word> stored;
  if (engine == core::Engine::whisper) {
    stored = DRAVENIL_TRY(words_on_track(input, words, echoes, frames));
  } else {
    stored = DRAVENIL_TRY(core::transcript::words::words_from_engine_retaining(words, rate, frames, echoes));
  }
  auto trimmed = DRAVENIL_TRY(trim(live, std::move(model), std::move(stored), rate, frames));
  // The recogniser's frames start at the track's place on the timeline.
  const std::uint64_t origin = input.recognition().origin.value;
  for (core::Word& word : trimmed.transcript.words) {
    word.start.value += origin;
    word.end.value += origin;
  }

  DRAVENIL_TRY(shared_.jobs()->mark_staged(input.job()));
  return transcript::store::StagedTranscript{std::move(trimmed),
                                             transcript::store::StagedJob(input.guard(), input.job())};
}

core::Result<transcript::store::StagedTranscript> Session::stage_guarded_apple(
    const transcript::guard_input::GuardInput& input, const core::JobId& job, std::optional<std::string> model,
    std::span<const EngineWord> words) {
  DRAVENIL_TRY(core_->require_open());
  if (input.job() != job) return std::unexpected(EngineError::UnknownJob{});
  return core_->stage_guarded(input, core::Engine::apple, std::move(model), words, {});
}

core::Result<void> Session::install_staged_probe(transcript::store::StagedTranscript staged) {
  // A probe's words are only ever looked at, never installed: its job ends
  // cancelled whatever the answer.
  std::move(staged).abort();
  DRAVENIL_TRY(core_->require_open());
  return std::unexpected(EngineError::InvalidRange{});
}

}  // namespace dravenil::session
