#include <algorithm>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "bundle/io_error.h"
#include "db/database.h"
#include "db/errors.h"
#include "db/recording_rows.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "recording/recovery.h"
#include "recording/source.h"

namespace dravenil::session::recording::recovery {

namespace {

struct Member {
  std::int64_t ordinal = 0;
  std::string source_path;
  std::optional<std::string> sealed_hash;
  std::int64_t written = 0;
};

core::Result<std::vector<Member>> members_of(db::Connection& conn, const core::RecordingId& id) {
  auto query = db::Statement::prepare(conn,
                                      "SELECT ordinal,source_path,sealed_hash,written_frames FROM recording_inputs "
                                      "WHERE recording_id=?1 ORDER BY ordinal");
  if (!query) return std::unexpected(db::corrupt(query.error().message));
  query->bind(1, id.to_string());
  std::vector<Member> members;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(db::corrupt(row.error().message));
    if (!*row) return members;
    auto ordinal = query->read_int64(0);
    if (!ordinal) return std::unexpected(db::corrupt(ordinal.error().message));
    auto path = query->read_text(1);
    if (!path) return std::unexpected(db::corrupt(path.error().message));
    auto hash = query->read_optional_text(2);
    if (!hash) return std::unexpected(db::corrupt(hash.error().message));
    auto written = query->read_int64(3);
    if (!written) return std::unexpected(db::corrupt(written.error().message));
    members.push_back({*ordinal, std::move(*path), std::move(*hash), *written});
  }
}

// The names in a folder, sorted; IoError at the folder when it cannot be listed.
core::Result<std::vector<std::string>> entries(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  std::vector<std::string> names;
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  if (error) return std::unexpected(bundle::io_error(folder, error));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

core::Result<bool> verify_zero_set(const std::filesystem::path& package, db::Connection& conn,
                                   const core::RecordingId& recording, std::uint32_t rate) {
  auto counters = db::recording_rows::counters(conn, recording);
  if (!counters) return std::unexpected(db::corrupt(counters.error().message));
  if (counters->captured != 0 || counters->written != 0 || counters->checkpoint != 0 || counters->usable) {
    return std::unexpected(db::corrupt("failed-start metadata is not empty"));
  }
  auto tracks = db::recording_rows::track_count(conn, recording);
  if (!tracks) return std::unexpected(db::corrupt(tracks.error().message));
  if (*tracks != 0) return std::unexpected(db::corrupt("failed start has attached tracks"));
  auto members = DRAVENIL_TRY(members_of(conn, recording));
  if (members.empty() || members.size() > 8) return std::unexpected(db::corrupt("failed-start route set invalid"));

  // Nothing may sit beside the take, and nothing but its sources inside it:
  // anything else could be audio that a failed start would hide.
  const auto root = package / "media" / "recordings";
  auto in_root = DRAVENIL_TRY(entries(root));
  if (in_root != std::vector<std::string>{recording.to_string()}) {
    return std::unexpected(db::corrupt("unexplained recording root entry"));
  }
  const auto take = source::directory(package, recording);
  auto in_take = DRAVENIL_TRY(entries(take));
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < members.size(); ++i) expected.push_back(fmt::format("source-{}.caf", i));
  std::sort(expected.begin(), expected.end());
  if (in_take != expected) return std::unexpected(db::corrupt("unexplained failed-start source entry"));

  bool empty = true;
  for (std::uint32_t i = 0; i < members.size(); ++i) {
    const auto& member = members[i];
    if (member.ordinal != i || member.source_path != source::relative(recording, i, false) || member.sealed_hash ||
        member.written != 0) {
      return std::unexpected(db::corrupt("failed-start membership is not empty"));
    }
    auto file = DRAVENIL_TRY(source::owned(package, recording, i, false));
    auto found = DRAVENIL_TRY(source::inspect_source(file, rate));
    if (found.partial_bytes != 0 || found.sealed) {
      return std::unexpected(db::corrupt("failed-start source header or partial frame invalid"));
    }
    if (found.frames != 0) empty = false;
  }
  return empty;
}

core::Result<bool> retire_empty_start(const std::filesystem::path& package, db::Database& db,
                                      const core::RecordingId& recording) {
  auto stored = db::recording_rows::state_and_rate(db.conn(), recording);
  if (!stored) {
    if (db::recording_rows::is_no_rows(stored.error())) return std::unexpected(db::corrupt("recording intent absent"));
    return std::unexpected(db::corrupt(stored.error().message));
  }
  const auto& state = stored->state;
  if (state != "prepared" && state != "recording" && state != "interrupted" && state != "failed_start") return false;
  if (stored->session_rate < 1 || stored->session_rate > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(db::corrupt("bad recording rate"));
  }
  auto empty =
      DRAVENIL_TRY(verify_zero_set(package, db.conn(), recording, static_cast<std::uint32_t>(stored->session_rate)));
  if (!empty) return false;
  if (state == "failed_start") return true;

  auto tx = DRAVENIL_TRY(db.transaction());
  auto retire = db::Statement::prepare(
      tx.conn(),
      "UPDATE recordings SET state='failed_start',failure_code=COALESCE(failure_code,'no_frames'),"
      "generation=generation+1 WHERE id=?1");
  if (!retire) return std::unexpected(db::failure(db.path(), retire.error()));
  retire->bind(1, recording.to_string());
  if (auto ran = retire->run(); !ran) return std::unexpected(db::failure(db.path(), ran.error()));
  if (auto committed = tx.commit(); !committed) return std::unexpected(db::failure(db.path(), committed.error()));
  return true;
}

}  // namespace dravenil::session::recording::recovery
