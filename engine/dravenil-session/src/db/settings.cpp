#include "dravenil-session/db/settings.h"

#include <cstdint>
#include <limits>

#include "dravenil-session/db/connection.h"
#include "dravenil-session/db/statement.h"
#include "stored_values.h"

namespace dravenil::session::db::settings {

DefaultDurations default_durations(core::SampleRate rate) {
  return DefaultDurations{core::frames_from_seconds(0.15, rate),
                          core::frames_from_seconds(1.5, rate)};
}

std::expected<void, SqlError> backfill_durations(Connection& conn) {
  auto read = Statement::prepare(conn, "SELECT session_rate FROM session WHERE singleton = 1");
  if (!read) return std::unexpected(read.error());
  auto row = read->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return {};
  const auto rate = read->int64(0);
  if (!rate || *rate < 0 || *rate > std::numeric_limits<std::uint32_t>::max()) return {};

  const auto durations = default_durations(core::SampleRate{static_cast<std::uint32_t>(*rate)});
  auto write = Statement::prepare(
      conn, "UPDATE session SET natural_gap = ?1, long_pause = ?2 WHERE singleton = 1");
  if (!write) return std::unexpected(write.error());
  write->bind(1, stored_frames(durations.natural_gap)).bind(2, stored_frames(durations.long_pause));
  return write->run();
}

}  // namespace dravenil::session::db::settings
