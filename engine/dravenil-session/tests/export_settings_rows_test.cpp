// The export, companion and last-companion columns of the project row.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/export_settings.h"
#include "db_fixture.h"
#include "dravenil-core/json.h"
#include "project_fixture.h"

namespace dravenil::session::testing {
namespace {

using core::CompanionRecord;
using core::CompanionRecords;
using core::CompanionSettings;
using core::Destination;
using core::DestinationKind;
using core::EngineError;
using core::ExportFormat;
using core::ExportScope;
using core::ExportSettings;
using core::Quality;
using core::TranscriptFormat;
namespace rows = db::export_settings;

class ExportRows : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    // Values the table's checks would refuse are stored by hand, as a damaged or
    // foreign file may hold them.
    exec(conn(), "PRAGMA ignore_check_constraints = ON");
  }
};

TEST_F(ExportRows, ANewProjectLoadsTheDefaults) {
  auto settings = rows::load_export_settings(conn());
  ASSERT_TRUE(settings.has_value()) << settings.error().message();
  EXPECT_EQ(
      *settings,
      (ExportSettings{{DestinationKind::apple_podcasts}, ExportFormat::mp3, Quality::mp3_joint128, ExportScope::mix}));
  auto companions = rows::load_companion_settings(conn());
  ASSERT_TRUE(companions.has_value()) << companions.error().message();
  EXPECT_EQ(*companions, (CompanionSettings{std::nullopt, {}, false}));
  auto last = rows::load_last_companions(conn());
  ASSERT_TRUE(last.has_value()) << last.error().message();
  EXPECT_FALSE(last->has_value());
}

TEST_F(ExportRows, ExportSettingsRoundTripAndAnOtherDestinationClearsTheValue) {
  const ExportSettings custom{Destination::custom(-20), ExportFormat::flac, Quality::flac24, ExportScope::stems};
  ASSERT_TRUE(rows::write_export_settings(conn(), custom).has_value());
  EXPECT_EQ(rows::load_export_settings(conn()), custom);

  const ExportSettings spotify{{DestinationKind::spotify}, ExportFormat::aac, Quality::aac128, ExportScope::mix};
  ASSERT_TRUE(rows::write_export_settings(conn(), spotify).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT export_destination || ',' || quote(export_custom_lufs) FROM session"),
            "spotify,NULL");
  EXPECT_EQ(rows::load_export_settings(conn()), spotify);
}

TEST_F(ExportRows, CompanionSettingsRoundTrip) {
  const CompanionSettings chosen{true, {TranscriptFormat::Vtt, TranscriptFormat::Json}, true};
  ASSERT_TRUE(rows::write_companion_settings(conn(), chosen).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT include_chapters || ',' || transcript_formats FROM session"), "1,vtt,json");
  EXPECT_EQ(rows::load_companion_settings(conn()), chosen);

  const CompanionSettings cleared{std::nullopt, {}, false};
  ASSERT_TRUE(rows::write_companion_settings(conn(), cleared).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT quote(include_chapters) FROM session"), "NULL");
  EXPECT_EQ(rows::load_companion_settings(conn()), cleared);
}

TEST_F(ExportRows, LastCompanionsRoundTripAndTheOlderFormIsConverted) {
  const CompanionRecord record{*core::RequestId::parse("20000000-0000-4000-8000-000000000001"),
                               1700000000,
                               {"show.vtt", "show.chapters.json", "show.mp3"},
                               {core::EditId{4}, core::Revision{2}},
                               99};
  const CompanionRecords records =
      CompanionRecords{}.with_export(record.request_id, record.written_at, record.files, record.basis, record.sources);
  ASSERT_TRUE(records.transcripts && records.chapters);
  ASSERT_TRUE(rows::write_last_companions(conn(), records).has_value());
  auto loaded = rows::load_last_companions(conn());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(*loaded, std::optional(records));

  auto older = Statement::prepare(conn(), "UPDATE session SET last_companions = ?1");
  ASSERT_TRUE(older.has_value());
  older->bind(1, core::json::to_text(record));
  ASSERT_TRUE(older->run().has_value());
  loaded = rows::load_last_companions(conn());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(*loaded, std::optional(records));
}

struct LoadCase {
  const char* name;
  const char* sql;
  const char* detail;
};

class StoredExportValues : public ExportRows, public ::testing::WithParamInterface<LoadCase> {};

// Each case fails exactly one of the three loads; the others must still read.
TEST_P(StoredExportValues, AreCheckedInOrder) {
  exec(conn(), GetParam().sql);
  std::string detail;
  if (auto s = rows::load_export_settings(conn()); !s) detail += s.error().message();
  if (auto s = rows::load_companion_settings(conn()); !s) detail += s.error().message();
  if (auto s = rows::load_last_companions(conn()); !s) detail += s.error().message();
  EXPECT_EQ(detail, *GetParam().detail ? std::string("session database is corrupt: ") + GetParam().detail : "");
}

INSTANTIATE_TEST_SUITE_P(
    ExportColumns, StoredExportValues,
    ::testing::Values(
        LoadCase{"CustomMinus16", "UPDATE session SET export_destination = 'custom', export_custom_lufs = -16", ""},
        LoadCase{"SpotifyWithValue", "UPDATE session SET export_destination = 'spotify', export_custom_lufs = -16",
                 "session.export_destination disagrees with its value"},
        LoadCase{"CustomWithoutValue", "UPDATE session SET export_destination = 'custom'",
                 "session.export_destination disagrees with its value"},
        LoadCase{"UnknownDestination", "UPDATE session SET export_destination = 'radio'",
                 "session.export_destination disagrees with its value"},
        LoadCase{"CustomMinus30", "UPDATE session SET export_destination = 'custom', export_custom_lufs = -30",
                 "session's export settings are out of range"},
        LoadCase{"Lufs200", "UPDATE session SET export_destination = 'custom', export_custom_lufs = 200",
                 "session.export_custom_lufs is out of range"},
        LoadCase{"Lufs200BeforeDestination",
                 "UPDATE session SET export_destination = 'spotify', export_custom_lufs = 200",
                 "session.export_custom_lufs is out of range"},
        LoadCase{"FormatInCapitals", "UPDATE session SET export_format = 'MP3'",
                 "session.export_format is not a format"},
        LoadCase{"UnknownQuality", "UPDATE session SET export_quality = 'mp3_320'",
                 "session.export_quality is not a quality"},
        LoadCase{"UnknownScope", "UPDATE session SET export_scope = 'both'", "session.export_scope is not a scope"},
        LoadCase{"QualityOfAnotherFormat", "UPDATE session SET export_format = 'flac'",
                 "session's export settings are out of range"},
        LoadCase{"FormatsOutOfOrder", "UPDATE session SET transcript_formats = 'srt,vtt'",
                 "session.transcript_formats is not a list of formats"},
        LoadCase{"FormatsWithSpace", "UPDATE session SET transcript_formats = 'vtt, srt'",
                 "session.transcript_formats is not a list of formats"},
        LoadCase{"ThreeFormats", "UPDATE session SET transcript_formats = 'vtt,txt,json'", ""},
        LoadCase{"CompanionsNotJson", "UPDATE session SET last_companions = 'vtt'",
                 "session.last_companions is not a record"},
        LoadCase{"CompanionsUnknownMember", "UPDATE session SET last_companions = '{\"files\":[]}'",
                 "session.last_companions is not a record"},
        LoadCase{"CompanionsEmptyObject", "UPDATE session SET last_companions = '{}'", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRows, AMissingRowIsReportedByEveryLoad) {
  exec(conn(), "DELETE FROM session");
  const EngineError missing = EngineError::SessionCorrupt{"the session row is missing"};
  EXPECT_EQ(rows::load_export_settings(conn()).error(), missing);
  EXPECT_EQ(rows::load_companion_settings(conn()).error(), missing);
  EXPECT_EQ(rows::load_last_companions(conn()).error(), missing);
}

}  // namespace
}  // namespace dravenil::session::testing
