// The project row: identity, rate and cursor, and the stored settings.

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/session_row.h"
#include "db/settings.h"
#include "db_fixture.h"
#include "dravenil-core/session_snapshot.h"
#include "project_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using db::Database;
using db::SessionRow;
using db::StoredSettings;

class ProjectRow : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    // Values the table's checks would refuse are stored by hand, as a damaged or
    // foreign file may hold them.
    exec(conn(), "PRAGMA ignore_check_constraints = ON");
  }
};

TEST_F(ProjectRow, ANewRowReadsWithoutRateAndWithDefaults) {
  auto row = SessionRow::read(conn());
  ASSERT_TRUE(row.has_value()) << row.error().message();
  EXPECT_EQ(*row, (SessionRow{kSessionId, "Interview", std::nullopt, 0}));

  auto stored = db::settings::load_settings(conn());
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_EQ(*stored,
            (StoredSettings{std::nullopt, std::nullopt, false, false, core::Engine::apple, "en-US", std::nullopt}));
}

TEST_F(ProjectRow, TheRateIsSetOnceWithItsDurations) {
  ASSERT_TRUE(db::session_row::set_rate_if_unset(conn(), core::SampleRate{48000}).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT session_rate || ',' || natural_gap || ',' || long_pause FROM session"),
            "48000,7200,72000");
  ASSERT_TRUE(db::session_row::set_rate_if_unset(conn(), core::SampleRate{44100}).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT session_rate || ',' || natural_gap || ',' || long_pause FROM session"),
            "48000,7200,72000");

  auto row = SessionRow::read(conn());
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->session_rate, core::SampleRate{48000});
  auto stored = db::settings::load_settings(conn());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->natural_gap, core::Frames{7200});
  EXPECT_EQ(stored->long_pause, core::Frames{72000});
}

TEST(StoredSettingsFromResolved, KeepOrTakeTheDurations) {
  const core::SessionSettings resolved{
      core::Frames{7200}, core::Frames{72000}, true, false, core::Engine::whisper, "de-DE", false};
  const StoredSettings from = StoredSettings::from_resolved(resolved);
  EXPECT_EQ(from, (StoredSettings{core::Frames{7200}, core::Frames{72000}, true, false, core::Engine::whisper, "de-DE",
                                  false}));
  const StoredSettings unset{std::nullopt, std::nullopt, false, true, core::Engine::apple, "en-US", std::nullopt};
  EXPECT_EQ(StoredSettings::keeping_durations(unset, resolved),
            (StoredSettings{std::nullopt, std::nullopt, true, false, core::Engine::whisper, "de-DE", false}));
}

struct ReadCase {
  const char* name;
  const char* sql;
  const char* detail;  // empty: the row reads
};

class StoredValues : public ProjectRow, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StoredValues, AreCheckedOnRead) {
  exec(conn(), GetParam().sql);
  std::string detail;
  if (auto row = SessionRow::read(conn()); !row) detail = row.error().message();
  if (auto stored = db::settings::load_settings(conn()); !stored && detail.empty()) {
    detail = stored.error().message();
  }
  const std::string expected =
      *GetParam().detail ? std::string("session database is corrupt: ") + GetParam().detail : "";
  EXPECT_EQ(detail, expected);
}

INSTANTIATE_TEST_SUITE_P(
    SessionRowValues, StoredValues,
    ::testing::Values(
        ReadCase{"RowMissing", "DELETE FROM session", "the session row is missing"},
        ReadCase{"IdNotAUuid", "UPDATE session SET id = 'abc'", "session.id is not a UUID"},
        ReadCase{"RateZero", "UPDATE session SET session_rate = 0", "session.session_rate is not a sample rate"},
        ReadCase{"RateAbove32Bits", "UPDATE session SET session_rate = 4294967296",
                 "session.session_rate is not a sample rate"},
        ReadCase{"LargestRate", "UPDATE session SET session_rate = 4294967295", ""},
        ReadCase{"NegativeCursor", "UPDATE session SET cursor = -1", "session.cursor is negative"},
        ReadCase{"GapZero", "UPDATE session SET natural_gap = 0", ""},
        ReadCase{"NegativeGap", "UPDATE session SET natural_gap = -1", "session.natural_gap is negative"},
        ReadCase{"NegativePause", "UPDATE session SET long_pause = -5", "session.long_pause is negative"},
        ReadCase{"EngineInCapitals", "UPDATE session SET default_engine = 'Apple'",
                 "session.default_engine is not an engine"},
        ReadCase{"Whisper", "UPDATE session SET default_engine = 'whisper'", ""},
        ReadCase{"EmptyLocale", "UPDATE session SET default_locale = ''", "session.default_locale is not a locale"},
        ReadCase{"LocaleWithSpace", "UPDATE session SET default_locale = 'en US'",
                 "session.default_locale is not a locale"},
        ReadCase{"DetectSpeakersTwo", "UPDATE session SET detect_speakers = 2", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectRow, ATextWhereAnIntegerBelongsIsReportedWithTheDatabaseText) {
  // A table without STRICT typing stands in for a file written by other means.
  exec(conn(),
       "DROP TABLE session; CREATE TABLE session (singleton INTEGER PRIMARY KEY, id TEXT, title TEXT,"
       " session_rate, cursor)");
  exec(conn(), "INSERT INTO session VALUES (1, '0f0e0d0c-0b0a-4908-8706-050403020100', 't', NULL, 'zero')");
  auto row = SessionRow::read(conn());
  ASSERT_FALSE(row.has_value());
  EXPECT_EQ(row.error(), EngineError(EngineError::SessionCorrupt{"column 3 (cursor) holds text, expected integer"}));
}

}  // namespace
}  // namespace dravenil::session::testing
