#include "db/settings.h"

#include "dravenil-core/session_snapshot.h"

#include <cstdint>
#include <limits>

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "stored_values.h"

namespace dravenil::session::db {

StoredSettings StoredSettings::from_resolved(const core::SessionSettings& resolved) {
  return StoredSettings{resolved.natural_gap,       resolved.long_pause,     resolved.collapse_pauses,
                        resolved.discourse_fillers, resolved.default_engine, resolved.default_locale,
                        resolved.detect_speakers};
}

StoredSettings StoredSettings::keeping_durations(const StoredSettings& stored, const core::SessionSettings& resolved) {
  StoredSettings kept = from_resolved(resolved);
  kept.natural_gap = stored.natural_gap;
  kept.long_pause = stored.long_pause;
  return kept;
}

core::SessionSettings StoredSettings::resolve(std::optional<core::SampleRate> rate) const {
  const core::SampleRate known = rate.value_or(core::SampleRate{0});
  return core::SessionSettings{natural_gap.value_or(core::SessionSettings::default_natural_gap(known)),
                               long_pause.value_or(core::SessionSettings::default_long_pause(known)),
                               collapse_pauses,
                               discourse_fillers,
                               default_engine,
                               default_locale,
                               detect_speakers};
}

namespace settings {

core::Result<StoredSettings> load_settings(Connection& conn) {
  auto query = Statement::prepare(conn,
                                  "SELECT natural_gap, long_pause, collapse_pauses, discourse_fillers, default_engine, "
                                  "default_locale, detect_speakers FROM session WHERE singleton = 1");
  if (!query) return std::unexpected(corrupt(query.error().message));
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  if (!*row) return std::unexpected(corrupt("the session row is missing"));

  auto natural_gap = query->read_optional_int64(0);
  auto long_pause = query->read_optional_int64(1);
  auto collapse = query->read_bool(2);
  auto fillers = query->read_bool(3);
  auto engine = query->read_text(4);
  auto locale = query->read_text(5);
  auto detect = query->read_optional_bool(6);
  for (const SqlError* failed :
       {natural_gap ? nullptr : &natural_gap.error(), long_pause ? nullptr : &long_pause.error(),
        collapse ? nullptr : &collapse.error(), fillers ? nullptr : &fillers.error(),
        engine ? nullptr : &engine.error(), locale ? nullptr : &locale.error(), detect ? nullptr : &detect.error()}) {
    if (failed != nullptr) return std::unexpected(corrupt(failed->message));
  }

  std::optional<core::Frames> gap;
  if (*natural_gap) gap = DRAVENIL_TRY(columns::frames(**natural_gap, "session.natural_gap"));
  std::optional<core::Frames> pause;
  if (*long_pause) pause = DRAVENIL_TRY(columns::frames(**long_pause, "session.long_pause"));
  const auto parsed_engine = core::parse_engine(*engine);
  if (!parsed_engine) return std::unexpected(corrupt("session.default_engine is not an engine"));
  if (!core::Locale::make(*locale)) return std::unexpected(corrupt("session.default_locale is not a locale"));
  return StoredSettings{gap, pause, *collapse, *fillers, *parsed_engine, std::move(*locale), *detect};
}

std::expected<void, SqlError> backfill_durations(Connection& conn) {
  Statement read = DRAVENIL_TRY(Statement::prepare(conn, "SELECT session_rate FROM session WHERE singleton = 1"));
  if (!DRAVENIL_TRY(read.step())) return {};
  const auto rate = read.int64(0);
  if (!rate || *rate < 0 || *rate > std::numeric_limits<std::uint32_t>::max()) return {};

  const core::SampleRate known{static_cast<std::uint32_t>(*rate)};
  Statement write = DRAVENIL_TRY(
      Statement::prepare(conn, "UPDATE session SET natural_gap = ?1, long_pause = ?2 WHERE singleton = 1"));
  write.bind(1, stored_frames(core::SessionSettings::default_natural_gap(known)))
      .bind(2, stored_frames(core::SessionSettings::default_long_pause(known)));
  return write.run();
}

}  // namespace settings
}  // namespace dravenil::session::db
