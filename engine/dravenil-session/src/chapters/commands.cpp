// The chapter commands of an open project. Each checks liveness first, then
// its anchor or title, builds its one edit and records it as the batch of its
// request id; the snapshot projects the chapter list again from the history.

#include "dravenil-session/chapters/commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "chapters/rules.h"
#include "dravenil-core/chapter_list.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/command.h"
#include "session/core.h"
#include "session/edit_batch_command.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/requests.h"

namespace dravenil::session {

namespace {

using transcript::RequestKind;

// The frame of every chapter command: `plan(open)` checks and gives the one
// edit. The outcome is the id of the batch's first edit, which for an add is
// the new chapter's id.
template <class Plan>
core::Result<Answer<core::EditId>> run_chapter(Core& core, const core::RequestId& request, RequestKind kind,
                                               Plan&& plan) {
  auto answer = DRAVENIL_TRY(run_one_edit(core, request, kind, std::forward<Plan>(plan)));
  return Answer<core::EditId>{answer.outcome.first, std::move(answer.snapshot)};
}

core::Result<core::SessionSnapshot> snapshot_of(core::Result<Answer<core::EditId>> answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(answer->snapshot);
}

// "Chapter n", numbered among the chapters now on the output timeline.
std::string default_title(const Open& open, const core::ChapterAnchor& anchor) {
  const core::edl::Timeline timeline = chapters::timeline(open.history, open.tracks);
  const auto records = open.chapter_memo.chapters(open.history);
  const auto current = core::chapter_list(records, timeline, open.rate.value_or(core::SampleRate{0}));
  return core::default_title(current, anchor, timeline);
}

}  // namespace

core::Result<chapters::ChapterAdded> Session::add_chapter(const core::RequestId& request,
                                                          const core::ChapterAnchor& anchor,
                                                          const std::optional<std::string_view>& title) {
  auto answer = DRAVENIL_TRY(
      run_chapter(*core_, request, RequestKind::chapter_add, [&](const Open& open) -> core::Result<core::EditPayload> {
        DRAVENIL_TRY(chapters::check_anchor(open.tracks, anchor));
        std::string kept = title ? DRAVENIL_TRY(chapters::checked(*title)) : default_title(open, anchor);
        return core::EditPayload(core::ChapterAddPayload{{}, anchor, std::move(kept)});
      }));
  return chapters::ChapterAdded{answer.outcome, std::move(answer.snapshot)};
}

core::Result<core::SessionSnapshot> Session::rename_chapter(const core::RequestId& request, core::EditId chapter,
                                                            std::string_view title) {
  return snapshot_of(run_chapter(
      *core_, request, RequestKind::chapter_rename, [&](const Open& open) -> core::Result<core::EditPayload> {
        (void)DRAVENIL_TRY(open.history.live_chapter(chapter));
        return core::EditPayload(core::ChapterRenamePayload{{}, chapter, DRAVENIL_TRY(chapters::checked(title))});
      }));
}

core::Result<core::SessionSnapshot> Session::move_chapter(const core::RequestId& request, core::EditId chapter,
                                                          const core::ChapterAnchor& anchor) {
  return snapshot_of(
      run_chapter(*core_, request, RequestKind::chapter_move, [&](const Open& open) -> core::Result<core::EditPayload> {
        (void)DRAVENIL_TRY(open.history.live_chapter(chapter));
        DRAVENIL_TRY(chapters::check_anchor(open.tracks, anchor));
        return core::EditPayload(core::ChapterMovePayload{{}, chapter, anchor});
      }));
}

core::Result<core::SessionSnapshot> Session::remove_chapter(const core::RequestId& request, core::EditId chapter) {
  return snapshot_of(run_chapter(*core_, request, RequestKind::chapter_remove,
                                 [&](const Open& open) -> core::Result<core::EditPayload> {
                                   (void)DRAVENIL_TRY(open.history.live_chapter(chapter));
                                   return core::EditPayload(core::ChapterRemovePayload{{}, chapter});
                                 }));
}

}  // namespace dravenil::session
