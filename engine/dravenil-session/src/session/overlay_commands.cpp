// The transcript overlay commands. Each resolves its references against the
// revision the caller read, builds its one edit and records it as the batch of
// its request id (session/edit_batch_command.h); the refresh that follows
// applies it to the view.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/transcript/view/orphan.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/command.h"
#include "session/core.h"
#include "session/edit_batch_command.h"
#include "session/open.h"
#include "transcript/insert_range.h"
#include "transcript/ref_ring.h"
#include "transcript/stored_results.h"
#include "transcript/word_text.h"

namespace dravenil::session {

namespace {

using transcript::RequestKind;

// The token `ref` names in the published view, when it has not changed since
// `read`.
core::Result<core::Token> resolve(const Open& open, core::Revision read, const core::ViewRef& ref) {
  return transcript::refs::resolve_ref(open.transcripts.refs, *open.transcripts.published, read, ref);
}

// A word of a track, resolved.
core::Result<core::Token> resolve_word(const Open& open, core::Revision read, const core::TokenRef& ref) {
  core::Token token = DRAVENIL_TRY(resolve(open, read, core::ViewRef(ref)));
  if (!token.track) return std::unexpected(core::EngineError::UnknownToken{});
  return token;
}

core::Result<transcript::OverlayOutcome> overlay_outcome(core::Result<Answer<RecordedBatch>> answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return transcript::OverlayOutcome{answer->outcome.first, std::move(answer->snapshot)};
}

}  // namespace

core::Result<transcript::OverlayOutcome> Session::correct(const core::RequestId& request, core::Revision expected,
                                                          const core::TokenRef& token, std::string_view text) {
  return overlay_outcome(
      run_one_edit(*core_, request, RequestKind::correct, [&](const Open& open) -> core::Result<core::EditPayload> {
        std::string normalised = DRAVENIL_TRY(transcript::text::normalise(text));
        const core::Token word = DRAVENIL_TRY(resolve_word(open, expected, token));
        // The view finds the corrected word again by its uncorrected text, so
        // a word corrected before is named by what was recognised.
        std::optional<core::EditId> target;
        if (const auto* inserted = token.as_inserted()) target = inserted->edit_id;
        return core::EditPayload(core::CorrectPayload{{},
                                                      *word.track,
                                                      word.start,
                                                      word.end,
                                                      core::transcript::lexicon::lexical(word.text),
                                                      std::move(normalised),
                                                      target});
      }));
}

core::Result<transcript::InsertOutcome> Session::insert(const transcript::InsertCommand& command) {
  auto answer = DRAVENIL_TRY(run_one_edit(
      *core_, command.request_id, RequestKind::insert, [&](const Open& open) -> core::Result<core::EditPayload> {
        if (!open.tracks.find(command.track_id)) return std::unexpected(core::EngineError::UnknownTrack{});
        std::string text = DRAVENIL_TRY(transcript::text::normalise(command.text));
        if (open.transcripts.published->revision() < command.expected_revision) {
          return std::unexpected(core::EngineError::InvalidRange{});
        }
        std::optional<core::Token> anchor;
        if (command.after) {
          anchor = DRAVENIL_TRY(resolve(open, command.expected_revision, core::ViewRef(*command.after)));
          if (anchor->track != command.track_id) return std::unexpected(core::EngineError::InvalidRange{});
        }
        const transcript::insert_range::Range range =
            command.range
                ? DRAVENIL_TRY(transcript::insert_range::checked_range(open, command.range->start, command.range->end))
                : transcript::insert_range::default_range(open, command.track_id, anchor);
        return core::EditPayload(
            core::InsertPayload{{}, command.track_id, range.first, range.second, std::move(text), command.source});
      }));
  const core::EditId edit = answer.outcome.first;
  return transcript::InsertOutcome{edit, core::TokenRef::inserted(edit), std::move(answer.snapshot)};
}

core::Result<transcript::OverlayOutcome> Session::delete_inserted(const core::RequestId& request,
                                                                  core::Revision expected,
                                                                  const core::TokenRef& token) {
  return overlay_outcome(run_one_edit(*core_, request, RequestKind::delete_insert,
                                      [&](const Open& open) -> core::Result<core::EditPayload> {
                                        const auto* inserted = token.as_inserted();
                                        if (!inserted) return std::unexpected(core::EngineError::InvalidRange{});
                                        (void)DRAVENIL_TRY(resolve(open, expected, core::ViewRef(token)));
                                        return core::EditPayload(core::DeleteInsertPayload{{}, inserted->edit_id});
                                      }));
}

core::Result<transcript::OverlayOutcome> Session::assign_speaker(const transcript::AssignSpeakerCommand& command) {
  return overlay_outcome(run_one_edit(
      *core_, command.request_id, RequestKind::assign_speaker,
      [&](const Open& open) -> core::Result<core::EditPayload> {
        const core::Token first = DRAVENIL_TRY(resolve(open, command.expected_revision, core::ViewRef(command.first)));
        const core::Token last = DRAVENIL_TRY(resolve(open, command.expected_revision, core::ViewRef(command.last)));
        if (first.track != command.track_id || last.track != command.track_id || last.start < first.start) {
          return std::unexpected(core::EngineError::InvalidRange{});
        }
        if (command.participant) {
          const auto found = std::ranges::find(open.participants, *command.participant,
                                               &core::transcript::speakers::ParticipantRow::id);
          if (found == open.participants.end()) return std::unexpected(core::EngineError::UnknownParticipant{});
          if (found->retired) return std::unexpected(core::EngineError::ParticipantRetired{});
        }
        return core::EditPayload(core::AssignSpeakerPayload{
            {}, command.track_id, first.start, std::max(first.end, last.end), command.participant});
      }));
}

core::Result<transcript::OverlayOutcome> Session::dismiss_sound(const core::RequestId& request, core::Revision expected,
                                                                const core::SoundRef& sound) {
  return overlay_outcome(run_one_edit(
      *core_, request, RequestKind::dismiss_sound, [&](const Open& open) -> core::Result<core::EditPayload> {
        const core::Token token = DRAVENIL_TRY(resolve(open, expected, core::ViewRef(sound)));
        return core::EditPayload(core::DismissSoundPayload{{}, token.start, token.end});
      }));
}

core::Result<std::vector<core::transcript::view::Orphan>> Session::orphans() {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  return locked->transcripts.undismissed();
}

core::Result<core::SessionSnapshot> Session::dismiss_orphan(const core::RequestId& request, core::EditId edit) {
  const auto body = [&](LockedCore& locked) -> core::Result<transcript::Dismissed> {
    const auto orphans = locked->transcripts.undismissed();
    if (std::ranges::find(orphans, edit, &core::transcript::view::Orphan::edit_id) == orphans.end()) {
      return std::unexpected(core::EngineError::UnknownEdit{});
    }
    DRAVENIL_TRY(transcript::commit::dismiss_orphan(locked.open(), edit, request));
    locked->transcripts.dismissed.insert(edit);
    return transcript::Dismissed{edit};
  };
  auto answer = DRAVENIL_TRY(run_stored<transcript::Dismissed>(*core_, request, RequestKind::dismiss_orphan, body));
  return std::move(answer.snapshot);
}

core::Result<std::optional<core::TrackId>> Session::loudest_track(std::uint64_t start, std::uint64_t end) const {
  DRAVENIL_TRY(core_->require_open());
  const auto view = core_->shared().epoch();
  if (!view->rate || start >= end || end > view->session_len.value) {
    return std::unexpected(core::EngineError::InvalidRange{});
  }
  // At most the first 30 seconds are measured.
  const auto window = static_cast<std::uint64_t>(std::llround(30.0 * view->rate->value));
  const std::uint64_t stop = std::min(end, start + window);
  const core::FrameGrid grid = core::FrameGrid::make(*view->rate, view->session_len.value);
  const core::FrameRange frames = grid.frames_of(core::SampleSpan{start, stop});

  std::optional<core::TrackId> loudest;
  float loudest_level = 0.0F;
  for (std::size_t i = 0; i < view->tracks.size() && i < view->caches.size(); ++i) {
    const auto& cache = view->caches[i];
    if (!cache) continue;
    const core::SampleSpan span = grid.span(frames);
    const auto samples = DRAVENIL_TRY(cache->read(span.start, span.end - span.start, span.end));
    const float level = core::frame_rms(grid, span.start, samples).loudest(frames);
    // The earlier track wins a tie.
    if (!loudest || level > loudest_level) {
      loudest = view->tracks[i];
      loudest_level = level;
    }
  }
  return loudest;
}

}  // namespace dravenil::session
