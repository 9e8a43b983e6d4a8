#include "transcript/guard_input.h"

#include <algorithm>
#include <span>
#include <utility>
#include <variant>

#include "db/transcription_operations.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/group_intent.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/try.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"

namespace dravenil::session::transcript::guard_input {

namespace {

// A source's cache in the recognition's frame space, which starts at the
// source's offset.
class SourceAudio final : public core::transcript::guard::TrackAudio {
 public:
  explicit SourceAudio(const Source& source) : source_(source) {}

  core::Result<void> read(core::Frames frame, std::span<float> out) override {
    const std::uint64_t end = source_.offset.value + source_.frames.value;
    return source_.cache->read_into(source_.offset.value + frame.value, out, end);
  }

 private:
  const Source& source_;
};

// The input operations work only on the guard's own session, and not once it
// has begun to close.
core::Result<void> require_guard_session(const FrozenGuard& guard, const Core& session) {
  if (!guard.belongs_to(session) || session.closing.load()) {
    return std::unexpected(core::EngineError::UnknownSession{});
  }
  return {};
}

}  // namespace

core::Result<std::shared_ptr<const FrozenGuard>> FrozenGuard::capture(const std::shared_ptr<Core>& session,
                                                                      const Open& open) {
  std::vector<Source> sources;
  sources.reserve(open.tracks.size());
  for (const Track& track : open.tracks) {
    if (!track.is_ready() || !track.cache) return std::unexpected(core::EngineError::TrackNotReady{track.id()});
    sources.push_back(Source{track.cache, track.id(), track.row.content_hash, core::Frames{0}, track.length()});
  }
  if (!open.rate) return std::unexpected(core::EngineError::UnknownSession{});
  return std::make_shared<const FrozenGuard>(std::move(sources), session, *open.rate);
}

core::Result<void> FrozenGuard::require_current(const Open& open) const {
  if (!open.rate || *open.rate != rate_ || open.tracks.size() != sources_.size()) {
    return std::unexpected(core::EngineError::InvalidRange{});
  }
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    const Track& track = open.tracks[i];
    const bool same = track.id() == source.track && track.row.content_hash == source.content_hash &&
                      track.length() == source.frames && track.is_ready() && track.cache == source.cache;
    if (!same) return std::unexpected(core::EngineError::TrackNotReady{source.track});
  }
  return {};
}

bool FrozenGuard::belongs_to(const Core& session) const {
  const auto held = session_.lock();
  return held && held.get() == &session;
}

core::Result<GuardInput> ScannedGuard::input(Core& session, const core::JobId& job) const {
  DRAVENIL_TRY(require_guard_session(*guard_, session));
  const job_table::Live live = DRAVENIL_TRY(session.shared().jobs()->live(job, false));

  const auto& sources = guard_->sources();
  const auto found = std::ranges::find(sources, live.track, &Source::track);
  if (found == sources.end()) return std::unexpected(core::EngineError::UnknownTrack{});
  if (found->cache != live.cache || found->frames.value != live.frames) {
    return std::unexpected(core::EngineError::TrackNotReady{live.track});
  }
  const auto index = static_cast<std::size_t>(found - sources.begin());
  const bool compact = live.engine == core::Engine::whisper;
  auto recognition = DRAVENIL_TRY(ownership_.recognition(index, found->offset, found->frames, compact, true));

  DRAVENIL_TRY(session.shared().jobs()->bind_guard(job));
  return GuardInput(std::move(recognition), guard_, job, index, std::nullopt, live.engine);
}

core::Result<job_table::Live> GuardInput::live(Core& session, bool start) const {
  DRAVENIL_TRY(require_guard_session(*guard_, session));
  return session.shared().jobs()->live(job_, start);
}

core::Result<std::vector<float>> GuardInput::read(Core& session, std::uint64_t start, std::uint64_t count) const {
  DRAVENIL_TRY(live(session, true));
  const std::uint64_t limit = max_read_seconds * guard_->rate().value;
  if (count > limit || start > UINT64_MAX - count || start + count > length().value) {
    return std::unexpected(core::EngineError::InvalidRange{});
  }
  std::vector<float> samples(count, 0.0F);
  const Source& source = guard_->sources()[source_];
  SourceAudio audio(source);
  if (auto read = recognition_.read_into(core::Frames{start}, samples, audio); !read) {
    return std::unexpected(session.read_failed(source.track, std::move(read.error())));
  }
  return samples;
}

core::Result<void> GuardInput::recognition_started() const {
  if (!operation_) return {};
  const auto session = guard_->session();
  if (!session) return std::unexpected(core::EngineError::UnknownSession{});
  DRAVENIL_TRY(session->require_open());
  LockedCore locked = DRAVENIL_TRY(session->lock());
  DRAVENIL_TRY(session->shared().jobs()->live(job_, false));

  auto stored = DRAVENIL_TRY(db::transcription_operations::read_ordered(locked->db.conn(), *operation_));
  if (!stored) return std::unexpected(core::EngineError::JobEnded{job_});
  if (std::holds_alternative<core::GroupState::Recognizing>(stored->state.value)) return {};
  if (!std::holds_alternative<core::GroupState::Prepared>(stored->state.value)) {
    return std::unexpected(core::EngineError::JobEnded{job_});
  }
  const core::Uuid operation = *operation_;
  return commit::commit(locked.open(), std::nullopt, std::nullopt, [&](db::Transaction& tx) {
    return db::transcription_operations::update(tx.conn(), operation,
                                                core::GroupState{core::GroupState::Recognizing{}});
  });
}

}  // namespace dravenil::session::transcript::guard_input
