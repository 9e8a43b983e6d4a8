#include "db/export_settings.h"

#include <cstdint>
#include <limits>
#include <string>

#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/json.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::export_settings {

namespace {

// Prepares a query of the session row and steps to the row.
core::Result<Statement> session_row_query(Connection& conn, std::string_view sql) {
  auto query = Statement::prepare(conn, sql);
  if (!query) return std::unexpected(corrupt(query.error().message));
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  if (!*row) return std::unexpected(corrupt("the session row is missing"));
  return std::move(*query);
}

// A custom destination carries its value; the others are stored without one.
std::optional<core::Destination> destination_of(std::string_view text, std::optional<std::int64_t> lufs) {
  const auto kind = core::from_name<core::DestinationKind>(text);
  if (!kind) return std::nullopt;
  if (*kind == core::DestinationKind::custom) {
    if (!lufs) return std::nullopt;
    return core::Destination::custom(static_cast<std::int8_t>(*lufs));
  }
  if (lufs) return std::nullopt;
  return core::Destination{*kind, 0};
}

}  // namespace

core::Result<core::ExportSettings> load_export_settings(Connection& conn) {
  auto query = DRAVENIL_TRY(
      session_row_query(conn,
                        "SELECT export_destination, export_custom_lufs, export_format, export_quality, export_scope "
                        "FROM session WHERE singleton = 1"));
  auto destination = query.read_text(0);
  if (!destination) return std::unexpected(corrupt(destination.error().message));
  auto lufs = query.read_optional_int64(1);
  if (!lufs) return std::unexpected(corrupt(lufs.error().message));
  auto format = query.read_text(2);
  if (!format) return std::unexpected(corrupt(format.error().message));
  auto quality = query.read_text(3);
  if (!quality) return std::unexpected(corrupt(quality.error().message));
  auto scope = query.read_text(4);
  if (!scope) return std::unexpected(corrupt(scope.error().message));

  if (*lufs && (**lufs < std::numeric_limits<std::int8_t>::min() || **lufs > std::numeric_limits<std::int8_t>::max())) {
    return std::unexpected(corrupt("session.export_custom_lufs is out of range"));
  }
  const auto parsed_destination = destination_of(*destination, *lufs);
  if (!parsed_destination) return std::unexpected(corrupt("session.export_destination disagrees with its value"));
  const auto parsed_format = core::parse_export_format(*format);
  if (!parsed_format) return std::unexpected(corrupt("session.export_format is not a format"));
  const auto parsed_quality = core::parse_quality(*quality);
  if (!parsed_quality) return std::unexpected(corrupt("session.export_quality is not a quality"));
  const auto parsed_scope = core::parse_export_scope(*scope);
  if (!parsed_scope) return std::unexpected(corrupt("session.export_scope is not a scope"));

  const core::ExportSettings settings{*parsed_destination, *parsed_format, *parsed_quality, *parsed_scope};
  if (!settings.validate()) return std::unexpected(corrupt("session's export settings are out of range"));
  return settings;
}

std::expected<void, SqlError> write_export_settings(Connection& conn, const core::ExportSettings& settings) {
  auto update = DRAVENIL_TRY(
      Statement::prepare(conn,
                         "UPDATE session SET export_destination = ?1, export_custom_lufs = ?2, export_format = ?3, "
                         "export_quality = ?4, export_scope = ?5 WHERE singleton = 1"));
  update.bind(1, core::to_name(settings.destination.kind));
  if (settings.destination.kind == core::DestinationKind::custom) {
    update.bind(2, settings.destination.custom_lufs);
  } else {
    update.bind_null(2);
  }
  update.bind(3, core::to_name(settings.format))
      .bind(4, core::to_name(settings.quality))
      .bind(5, core::to_name(settings.scope));
  return update.run();
}

core::Result<core::CompanionSettings> load_companion_settings(Connection& conn) {
  auto query = DRAVENIL_TRY(session_row_query(
      conn, "SELECT include_chapters, transcript_formats, transcript_speaker_names FROM session WHERE singleton = 1"));
  auto chapters = query.read_optional_bool(0);
  if (!chapters) return std::unexpected(corrupt(chapters.error().message));
  auto formats = query.read_text(1);
  if (!formats) return std::unexpected(corrupt(formats.error().message));
  auto speaker_names = query.read_bool(2);
  if (!speaker_names) return std::unexpected(corrupt(speaker_names.error().message));
  auto parsed = core::CompanionSettings::parse_formats(*formats);
  if (!parsed) return std::unexpected(corrupt("session.transcript_formats is not a list of formats"));
  return core::CompanionSettings{*chapters, std::move(*parsed), *speaker_names};
}

std::expected<void, SqlError> write_companion_settings(Connection& conn, const core::CompanionSettings& settings) {
  auto update = DRAVENIL_TRY(Statement::prepare(
      conn,
      "UPDATE session SET include_chapters = ?1, transcript_formats = ?2, transcript_speaker_names = ?3 "
      "WHERE singleton = 1"));
  if (settings.include_chapters) {
    update.bind(1, *settings.include_chapters);
  } else {
    update.bind_null(1);
  }
  update.bind(2, settings.formats_text()).bind(3, settings.speaker_names);
  return update.run();
}

core::Result<std::optional<core::CompanionRecords>> load_last_companions(Connection& conn) {
  auto query = DRAVENIL_TRY(session_row_query(conn, "SELECT last_companions FROM session WHERE singleton = 1"));
  auto text = query.read_optional_text(0);
  if (!text) return std::unexpected(corrupt(text.error().message));
  if (!*text) return std::nullopt;
  return std::optional<core::CompanionRecords>(DRAVENIL_TRY(core::read_stored_companions(std::string_view(**text))));
}

std::expected<void, SqlError> write_last_companions(Connection& conn, const core::CompanionRecords& records) {
  auto update = DRAVENIL_TRY(Statement::prepare(conn, "UPDATE session SET last_companions = ?1 WHERE singleton = 1"));
  // The writer replaces bytes that are not UTF-8, so encoding cannot fail.
  update.bind(1, core::json::to_text(records));
  return update.run();
}

}  // namespace dravenil::session::db::export_settings
