#include "chapters/rules.h"

#include <variant>

#include "dravenil-core/chapter_list.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_projection.h"
#include "session/tracks.h"

namespace dravenil::session::chapters {

core::Result<void> check_anchor(const Tracks& tracks, const core::ChapterAnchor& anchor) {
  const auto* word = std::get_if<core::ChapterAnchor::Word>(&anchor.value);
  if (word == nullptr) return {};
  const Track* track = tracks.find(word->track_id);
  // A recorded track's length is its usable frames, not what was decoded.
  if (track == nullptr || !(word->start < track->length())) {
    return std::unexpected(core::EngineError::InvalidAnchor{});
  }
  return {};
}

core::Result<std::string> checked(std::string_view title) {
  auto accepted = core::checked_title(title);
  if (!accepted) return std::unexpected(core::EngineError::InvalidSetting{core::SettingName::chapter_title});
  return std::move(*accepted);
}

core::edl::Timeline timeline(const core::History& history, const Tracks& tracks) {
  return *history.project(tracks.session_len()).timeline;
}

}  // namespace dravenil::session::chapters
