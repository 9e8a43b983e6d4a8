#include "dravenil-intelligence/job/whisper_job.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dravenil-core/session_snapshot.h"
#include "dravenil-intelligence/engine/speech_model.h"
#include "dravenil-intelligence/job/guard_port.h"
#include "dravenil-intelligence/job/job_port.h"
#include "dravenil-intelligence/language/whisper_language.h"
#include "dravenil-intelligence/models/models.h"
#include "dravenil-intelligence/prompt/verbatim_prompt.h"
#include "dravenil-intelligence/resample/to_16k.h"

namespace dravenil::intelligence::job {

namespace {

using core::EngineError;
using core::TranscriptionFailure;
using core::TranscriptionFailureCode;
using core::transcript::words::EngineWord;

TranscriptionFailure failure_of(TranscriptionFailureCode code, std::optional<std::int64_t> os_code = std::nullopt) {
  return TranscriptionFailure{code, os_code};
}

std::unexpected<DecodeEnd> ended(TranscriptionFailureCode code, std::optional<std::int64_t> os_code = std::nullopt) {
  return std::unexpected(DecodeEnd{failure_of(code, os_code)});
}

// The session answers these when the job stops for a reason of its own
// (closed, cancelled, ended elsewhere): nothing is the job's failure then.
bool job_stopped(const EngineError& error) {
  return error.is<EngineError::UnknownSession>() || error.is<EngineError::Cancelled>() ||
         error.is<EngineError::UnknownJob>() || error.is<EngineError::JobEnded>();
}

// The whole track (or its guarded input) at 16 kHz, read in ten-second
// pieces and converted as they arrive, so only the converted audio is ever
// held whole.
std::expected<std::vector<float>, DecodeEnd> read_16k(JobPort& port, GuardPort* guard, const TrackFacts& facts) {
  const std::uint64_t frames = guard ? guard->guarded_frames() : facts.frames;
  auto converter = resample::To16k::make(facts.rate, frames);
  if (!converter) return ended(TranscriptionFailureCode::engine_error);
  const std::uint64_t piece = kReadSeconds * facts.rate;
  for (std::uint64_t at = 0; at < frames;) {
    const std::uint64_t count = std::min(frames - at, piece);
    auto samples = guard ? guard->read_guarded(at, count) : port.read(at, count);
    if (!samples) {
      if (job_stopped(samples.error())) return std::unexpected(DecodeEnd{});
      return ended(TranscriptionFailureCode::read_failed);
    }
    if (!converter->push(*samples)) return ended(TranscriptionFailureCode::engine_error);
    at += count;
  }
  auto converted = std::move(*converter).finish();
  if (!converted) return ended(TranscriptionFailureCode::engine_error);
  return std::move(*converted);
}

}  // namespace

std::optional<TrackFacts> TrackFacts::from_snapshot(const core::SessionSnapshot& snapshot, const core::TrackId& track) {
  for (const auto& listed : snapshot.tracks) {
    if (listed.id == track) return TrackFacts{track, listed.frames.value, snapshot.session_rate.value};
  }
  return std::nullopt;
}

std::expected<Decoded, DecodeEnd> decode(const std::shared_ptr<JobPort>& port, slot::Ticket ticket,
                                         const WhisperJobRequest& request, const models::ModelUse& use,
                                         GuardPort* guard) {
  auto turn = ticket.wait([&] { return port->is_cancelled(); });
  if (!turn) return std::unexpected(DecodeEnd{});
  if (!port->mark_running()) return std::unexpected(DecodeEnd{});

  const auto language = language::whisper_language(request.locale);
  if (!language) return ended(TranscriptionFailureCode::engine_error);
  auto samples = read_16k(*port, guard, request.facts);
  if (!samples) return std::unexpected(std::move(samples.error()));
  if (guard && samples->size() < kGuardedMinimumSamples) samples->resize(kGuardedMinimumSamples, 0.0F);

  const models::KnownModel& known = use.model();
  std::unique_ptr<engine::LoadedModel> model;
  if (turn->holds(known.id)) {
    model = turn->take_resident(known.id);
  } else {
    use.store()->count_load();
    model = use.store()->preparer().load(use.store()->model_dir(known.id) / known.file);
  }
  if (!model) return ended(TranscriptionFailureCode::model_missing);
  if (guard) {
    // The model is dropped, not kept: the job will not use it.
    if (auto started = guard->recognition_started(); !started) {
      const EngineError& error = started.error();
      if (error.is<EngineError::UnknownSession>() || error.is<EngineError::Cancelled>() ||
          error.is<EngineError::JobEnded>()) {
        return std::unexpected(DecodeEnd{});
      }
      return ended(TranscriptionFailureCode::engine_error);
    }
  }

  // The hooks hold the port weakly: a recognition still running when the
  // session lets go of the job must not keep the session alive.
  const std::weak_ptr<JobPort> weak = port;
  engine::DecodeRequest decode_request{
      .samples = *samples,
      .language = std::string(*language),
      .progress =
          [weak](std::int32_t percent) {
            if (auto held = weak.lock()) (void)held->progress(static_cast<float>(percent) / 100.0F);
          },
      .abort =
          [weak] {
            auto held = weak.lock();
            return !held || held->is_cancelled();
          },
  };
  auto words = model->transcribe(std::move(decode_request));
  // Kept whether or not the recognition succeeded: the next job on the same
  // model loads nothing.
  turn->keep(known.id, std::move(model));
  if (!words) return ended(TranscriptionFailureCode::engine_error, words.error().code);
  return Decoded{std::move(*words), std::string(*language), std::move(*turn)};
}

TrackWords track_words(std::vector<EngineWord> words, const std::vector<bool>& echoes, const TrackFacts& facts) {
  const double duration = facts.rate == 0 ? 0.0 : static_cast<double>(facts.frames) / facts.rate;
  TrackWords kept;
  for (std::size_t i = 0; i < words.size(); ++i) {
    EngineWord& word = words[i];
    const double start_frame = std::max(0.0, std::round(word.start * facts.rate));
    // Not-a-number starts count as frame 0, as a cast would leave them undefined.
    const double at = std::isnan(start_frame) ? 0.0 : start_frame;
    if (at >= static_cast<double>(facts.frames)) continue;
    word.end = std::isnan(word.end) ? duration : std::min(word.end, duration);
    kept.keep.push_back(i >= echoes.size() || !echoes[i]);
    kept.words.push_back(std::move(word));
  }
  return kept;
}

void run(const std::shared_ptr<JobPort>& port, slot::Ticket ticket, const WhisperJobRequest& request,
         const models::ModelUse& use) {
  auto decoded = decode(port, std::move(ticket), request, use);
  if (!decoded) {
    if (decoded.error() && !port->is_cancelled()) (void)port->fail(*decoded.error());
    return;
  }
  const std::vector<bool> echoes = prompt::echo_words(decoded->language, decoded->words);
  TrackWords words = track_words(std::move(decoded->words), echoes, request.facts);
  if (auto stored = port->store_retaining(use.model().version, words.words, words.keep); !stored) {
    store_failed(*port, stored.error());
  }
  // The turn goes with `decoded`: only now may the next user of the slot run.
}

core::Result<void> stage(const std::shared_ptr<JobPort>& port, slot::Ticket ticket, const WhisperJobRequest& request,
                         const models::ModelUse& use, GuardPort& guard) {
  auto decoded = decode(port, std::move(ticket), request, use, &guard);
  if (!decoded) {
    if (decoded.error() && !port->is_cancelled()) (void)port->fail(*decoded.error());
    return std::unexpected(EngineError::JobEnded{request.job});
  }
  const std::vector<bool> echoes = prompt::echo_words(decoded->language, decoded->words);
  if (auto staged = guard.stage(use.model().version, decoded->words, echoes); !staged) {
    store_failed(*port, staged.error());
    return staged;
  }
  // The turn goes with `decoded`: the next user of the slot runs only now.
  return {};
}

void store_failed(JobPort& port, const EngineError& error) {
  if (port.is_cancelled()) return;
  if (error.is<EngineError::CacheUnreadable>()) {
    (void)port.fail(failure_of(TranscriptionFailureCode::read_failed));
  } else if (error.is<EngineError::InvalidWordList>()) {
    (void)port.fail(failure_of(TranscriptionFailureCode::engine_error));
  }
}

}  // namespace dravenil::intelligence::job
