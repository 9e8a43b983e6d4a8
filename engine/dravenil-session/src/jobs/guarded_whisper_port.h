#pragma once

// The guarded whisper job's view of its session: its scope's JobPort, and a
// GuardPort over its guarded input that keeps the staged transcript until
// the job's thread sends it to the caller.

#include <memory>
#include <optional>
#include <utility>

#include "dravenil-intelligence/job/guard_port.h"
#include "jobs/whisper_port.h"
#include "transcript/guard_input.h"
#include "transcript/staged_transcript.h"

namespace dravenil::session::jobs {

class GuardedWhisperPort final : public WhisperPort, public intelligence::job::GuardPort {
 public:
  GuardedWhisperPort(JobScope scope, std::shared_ptr<const transcript::guard_input::GuardInput> input)
      : WhisperPort(std::move(scope)), input_(std::move(input)) {}

  std::uint64_t guarded_frames() const override { return input_->length().value; }
  core::Result<std::vector<float>> read_guarded(std::uint64_t start, std::uint64_t count) override {
    return scope_.read_guarded(*input_, start, count);
  }
  core::Result<void> recognition_started() override { return input_->recognition_started(); }
  core::Result<void> stage(const std::string& model, const std::vector<core::transcript::words::EngineWord>& words,
                           const std::vector<bool>& echoes) override;

  // The transcript stage() made, once.
  std::optional<transcript::store::StagedTranscript> take_staged() { return std::exchange(staged_, std::nullopt); }

 private:
  std::shared_ptr<const transcript::guard_input::GuardInput> input_;
  std::optional<transcript::store::StagedTranscript> staged_;
};

}  // namespace dravenil::session::jobs
