// The commit forms that write rows of their own beside the command's stored
// result: cut batches, participants and orphan dismissals.

#include "transcript/commit.h"

#include <utility>

#include "db/cut_sources.h"
#include "db/database.h"
#include "db/kept.h"
#include "db/participants.h"
#include "db/requests.h"
#include "db/transcripts.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/try.h"
#include "dravenil-session/transcript/batch_result.h"
#include "participants/rules.h"
#include "speakers/state.h"
#include "transcript/stored_results.h"

namespace dravenil::session::transcript::commit {

namespace {
using Written = std::expected<void, db::SqlError>;
}  // namespace

core::Result<void> batch(Open& open, core::History next, const core::Append& append, RequestKind kind,
                         const core::RequestId& request, const batch_result::BatchResult& result,
                         std::span<const core::transcript::membership::CutSource> sources,
                         std::span<const core::transcript::membership::KeptSource> kept) {
  return commit(open, std::move(next), append, [&](db::Transaction& tx) -> Written {
    for (const auto& source : sources) {
      DRAVENIL_TRY(db::cut_sources::insert_cut_source(tx.conn(), source));
    }
    for (const auto& run : kept) {
      DRAVENIL_TRY(db::kept::write_kept(tx.conn(), run));
    }
    return db::requests::insert_request(tx, request, core::to_name(kind), result);
  });
}

core::Result<void> participant(Open& open, const std::optional<core::Append>& append,
                               const session::speakers::state::StateWrites& writes, const core::RequestId& request,
                               const session::participants::Done& done) {
  return commit(open, std::nullopt, append, [&](db::Transaction& tx) -> Written {
    for (const auto& row : writes.rows) {
      DRAVENIL_TRY(db::participants::upsert_participant(tx.conn(), row));
    }
    for (const auto& [track, participant] : writes.tracks) {
      DRAVENIL_TRY(db::participants::set_track_participant(tx.conn(), track, participant));
    }
    return db::requests::insert_request(tx, request, core::to_name(RequestKind::participant), done);
  });
}

core::Result<void> dismiss_orphan(Open& open, core::EditId edit, const core::RequestId& request) {
  return commit(open, std::nullopt, std::nullopt, [&](db::Transaction& tx) -> Written {
    DRAVENIL_TRY(db::transcripts::insert_dismissed(tx.conn(), edit));
    return db::requests::insert_request(tx, request, core::to_name(RequestKind::dismiss_orphan), Dismissed{edit});
  });
}

}  // namespace dravenil::session::transcript::commit
