#include <limits>
#include <system_error>

#include <sys/stat.h>

#include "db/database.h"
#include "db/migrate.h"
#include "db/recording_rows.h"
#include "recording/recovery.h"

namespace dravenil::session::recording::recovery {

namespace {

using core::RecordingInspection;

// Databases before this version had no recordings.
constexpr std::uint32_t kFirstRecordingVersion = 7;

// A package without any recording row: absent unless recorded media is there.
RecordingInspection without_recordings(const std::filesystem::path& package) {
  const auto root = package / "media" / "recordings";
  struct stat facts {};
  if (::lstat(root.c_str(), &facts) != 0) return RecordingInspection::absent;
  std::error_code error;
  std::filesystem::directory_iterator it(root, error);
  if (error) return RecordingInspection::unknown;
  return it == std::filesystem::directory_iterator() ? RecordingInspection::absent : RecordingInspection::unknown;
}

}  // namespace

RecordingInspection inspect(const std::filesystem::path& package) {
  auto reader = db::Database::read_only(package / "session.sqlite");
  if (!reader) return RecordingInspection::unknown;
  auto& conn = reader->conn();
  auto version = db::migrate::user_version(conn);
  if (!version) return RecordingInspection::unknown;
  if (*version < kFirstRecordingVersion) return RecordingInspection::absent;

  auto census = db::recording_rows::census(conn);
  if (!census) return RecordingInspection::unknown;
  if (census->count == 1) {
    if (!census->least_state || !census->least_rate || *census->least_state != "failed_start") {
      return RecordingInspection::retain;
    }
    auto id = core::RecordingId::parse(census->least_id.value_or(""));
    const auto rate = *census->least_rate;
    if (!id || rate < 1 || rate > std::numeric_limits<std::uint32_t>::max()) return RecordingInspection::unknown;
    auto empty = verify_zero_set(package, conn, *id, static_cast<std::uint32_t>(rate));
    return empty && *empty ? RecordingInspection::proved_empty_failed_start : RecordingInspection::unknown;
  }
  if (census->count > 1) return RecordingInspection::retain;
  if (census->count < 0) return RecordingInspection::unknown;
  return without_recordings(package);
}

}  // namespace dravenil::session::recording::recovery
