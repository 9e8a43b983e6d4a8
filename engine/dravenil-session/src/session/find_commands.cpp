// Find over the published transcript view, and replace-all through the
// command frame.

#include <utility>
#include <vector>

#include "dravenil-core/transcript/find/find.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/core.h"
#include "session/edit_batch_command.h"
#include "session/open.h"
#include "transcript/replace_all.h"

namespace dravenil::session {

namespace {

namespace find = core::transcript::find;

core::Result<std::size_t> position_of(const core::transcript::view::TokenIndex& index, const core::ViewRef& ref) {
  const auto position = index.position(ref);
  if (!position) return std::unexpected(core::EngineError::UnknownToken{});
  return *position;
}

transcript::FindPlace place_of(const core::transcript::view::TokenIndex& index, const find::FindPlace& place) {
  return transcript::FindPlace{index.tokens()[place.word].ref, place.offset};
}

transcript::FindMatch match_of(const core::transcript::view::TokenIndex& index, const find::FoundMatch& match) {
  return transcript::FindMatch{match.ordinal, place_of(index, match.first), place_of(index, match.last)};
}

}  // namespace

core::Result<transcript::FindResult> Session::find(core::Revision expected, std::string_view query,
                                                   const transcript::FindOptions& options,
                                                   const std::optional<transcript::FindSpan>& span,
                                                   const std::optional<transcript::FindFrom>& from) const {
  DRAVENIL_TRY(core_->require_open());
  const auto view = core_->shared().epoch();
  const auto& index = *view->tokens;
  DRAVENIL_TRY(transcript::replace_all::require_revision(index.revision(), expected));

  find::WordSpan window{0, index.tokens().size()};
  if (span) {
    const std::size_t first = DRAVENIL_TRY(position_of(index, span->first));
    const std::size_t last = DRAVENIL_TRY(position_of(index, span->last));
    if (last < first) return std::unexpected(core::EngineError::InvalidRange{});
    window = {first, last + 1};
  }
  std::optional<find::FindCursor> cursor;
  if (from) {
    const std::size_t word = DRAVENIL_TRY(position_of(index, from->place.token));
    cursor = find::FindCursor{word, from->place.utf16, from->direction};
  }

  std::vector<find::FindWord> words;
  words.reserve(index.tokens().size());
  for (const core::Token& token : index.tokens()) words.push_back(find::FindWord::of(token));
  const find::FindResult found = find::find(words, query, options, window, cursor);

  transcript::FindResult result{index.revision(), found.count, {}, std::nullopt};
  result.matches.reserve(found.matches.size());
  for (const find::FoundMatch& match : found.matches) result.matches.push_back(match_of(index, match));
  if (found.nearest) result.nearest = match_of(index, *found.nearest);
  return result;
}

core::Result<transcript::ReplaceAllOutcome> Session::replace_all(const transcript::ReplaceAllCommand& command) {
  auto answer = DRAVENIL_TRY(run_edit_batch(*core_, command.request_id, transcript::RequestKind::correct,
                                            [&](const Open& open) -> core::Result<std::vector<core::NewEdit>> {
                                              return transcript::replace_all::corrections(open, command);
                                            }));
  return transcript::ReplaceAllOutcome{answer.outcome.rows, std::move(answer.snapshot)};
}

}  // namespace dravenil::session
