#include "media/early_build.h"

#include <exception>
#include <utility>

#include <pthread.h>

namespace dravenil::session::media {

EarlyBuild::EarlyBuild(audio::CacheDir cache, const std::filesystem::path& copy, const core::Uuid& key,
                       std::uint64_t length, std::uint32_t rate, audio::BuildControl& control)
    : cache_(std::move(cache)), key_(key), arriving_(length) {
  thread_ = std::jthread([this, request = audio::StageRequest{copy, &arriving_, key, rate}, &control] {
    ::pthread_setname_np(::pthread_self(), "dravenil-decode");
    // stage_entry contains the decoder's faults; this only keeps anything else
    // (running out of memory on the way) from ending the process.
    try {
      result_ = audio::stage_entry(cache_, request, control);
    } catch (const std::exception& e) {
      result_ = std::unexpected(core::EngineError::MediaUnreadable{request.source.string(), e.what()});
    }
  });
}

EarlyBuild::~EarlyBuild() {
  if (!taken_) stop();
}

void EarlyBuild::stop() {
  // The build's reads of an abandoned copy fail, so it ends within a read.
  arriving_.abandon();
  if (thread_.joinable()) thread_.join();
  audio::discard_staged(cache_, key_);
}

std::optional<audio::StagedEntry> EarlyBuild::take(std::uint32_t rate) {
  if (thread_.joinable()) thread_.join();
  // A copy that did not end where the build expected it to (the source changed
  // while it was copied) may have been decoded differently from its final bytes.
  if (result_ && *result_ && (*result_)->session_rate == rate && arriving_.reached_length()) {
    taken_ = true;
    return **result_;
  }
  stop();
  return std::nullopt;
}

}  // namespace dravenil::session::media
