#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/export_settings.h"
#include "db/statement.h"
#include "db_fixture.h"
#include "dravenil-core/companion_records.h"
#include "dravenil-core/companion_settings.h"
#include "dravenil-core/export_settings.h"
#include "render_fixture.h"

namespace dravenil::session {
namespace {

using core::CompanionSettings;
using core::Destination;
using core::EngineError;
using core::ExportFormat;
using core::ExportScope;
using core::ExportSettings;
using core::Quality;
using core::TranscriptFormat;
using dravenil::test::request;

class ExportSettingCommands : public testing::RenderFixture {
 protected:
  std::int64_t count(std::string_view sql) {
    return with_open([&](Open& open) { return testing::scalar(open.db.conn(), sql); });
  }
  void run(std::string_view sql) {
    with_open([&](Open& open) {
      auto statement = db::Statement::prepare(open.db.conn(), sql);
      ASSERT_TRUE(statement.has_value());
      ASSERT_TRUE(statement->run().has_value());
    });
  }
  ExportSettings stored_export() {
    return with_open([](Open& open) { return *db::export_settings::load_export_settings(open.db.conn()); });
  }
  CompanionSettings stored_companion() {
    return with_open([](Open& open) { return *db::export_settings::load_companion_settings(open.db.conn()); });
  }
  std::optional<core::CompanionRecords> stored_records() {
    return with_open([](Open& open) { return *db::export_settings::load_last_companions(open.db.conn()); });
  }
  std::uint64_t loads() { return core().transport_loads.load(); }
};

TEST_F(ExportSettingCommands, ExportSettingsAreCheckedBeforeAnythingElse) {
  struct Case {
    const char* name;
    ExportSettings settings;
    std::optional<core::SettingName> refused;
  };
  const Case cases[] = {
      {"custom at -24", {Destination::custom(-24), ExportFormat::wav, Quality::wav_int24, ExportScope::mix}, {}},
      {"custom at -12", {Destination::custom(-12), ExportFormat::flac, Quality::flac24, ExportScope::stems}, {}},
      {"custom at -25",
       {Destination::custom(-25), ExportFormat::wav, Quality::wav_int24, ExportScope::mix},
       core::SettingName::custom_target},
      {"custom at -11",
       {Destination::custom(-11), ExportFormat::wav, Quality::mp3_joint128, ExportScope::mix},
       core::SettingName::custom_target},
      {"quality of another format",
       {Destination{}, ExportFormat::wav, Quality::mp3_joint128, ExportScope::mix},
       core::SettingName::quality},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExportSettings before = *session->export_settings();
    auto set = session->set_export_settings(c.settings);
    if (!c.refused) {
      ASSERT_TRUE(set.has_value()) << set.error().message();
      EXPECT_EQ(*session->export_settings(), c.settings);
      EXPECT_EQ(stored_export(), c.settings);
      continue;
    }
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error(), EngineError(EngineError::InvalidSetting{*c.refused}));
    EXPECT_EQ(*session->export_settings(), before);
    EXPECT_EQ(stored_export(), before);
  }
}

TEST_F(ExportSettingCommands, OnlyAChangeIsWrittenAndOnlyWhatIsHeardIsRepublished) {
  // A new project exports an MP3 mix for the default destination.
  EXPECT_EQ(*session->export_settings(), ExportSettings{});
  ExportSettings louder{Destination{core::DestinationKind::spotify, 0}, ExportFormat::mp3, Quality::mp3_joint192,
                        ExportScope::mix};
  const auto before = loads();
  ASSERT_TRUE(session->set_export_settings(louder).has_value());
  EXPECT_EQ(loads(), before + 1);

  // The same settings again write nothing: a value put behind the session's
  // back stays.
  run("UPDATE session SET export_scope = 'stems'");
  ASSERT_TRUE(session->set_export_settings(louder).has_value());
  EXPECT_EQ(stored_export().scope, ExportScope::stems);
  EXPECT_EQ(loads(), before + 1);

  // The scope alone is stored without republishing.
  ExportSettings stems = louder;
  stems.scope = ExportScope::stems;
  run("UPDATE session SET export_scope = 'mix'");
  ASSERT_TRUE(session->set_export_settings(stems).has_value());
  EXPECT_EQ(stored_export(), stems);
  EXPECT_EQ(loads(), before + 1);
}

TEST_F(ExportSettingCommands, CompanionSettingsAreNormalisedAndTellUnsetFromFalse) {
  ASSERT_TRUE(session
                  ->set_companion_settings(CompanionSettings{
                      std::nullopt, {TranscriptFormat::Json, TranscriptFormat::Vtt, TranscriptFormat::Vtt}, true})
                  .has_value());
  const CompanionSettings held = *session->companion_settings();
  EXPECT_EQ(held.transcript_formats, (std::vector{TranscriptFormat::Vtt, TranscriptFormat::Json}));
  EXPECT_EQ(count("SELECT transcript_formats = 'vtt,json' FROM session"), 1);
  EXPECT_EQ(stored_companion(), held);

  CompanionSettings without_chapters = held;
  without_chapters.include_chapters = false;
  ASSERT_TRUE(session->set_companion_settings(without_chapters).has_value());
  EXPECT_EQ(count("SELECT include_chapters FROM session"), 0);
  EXPECT_EQ(count("SELECT include_chapters IS NULL FROM session"), 0);

  // Equal settings write nothing.
  run("UPDATE session SET transcript_speaker_names = 0");
  ASSERT_TRUE(session->set_companion_settings(without_chapters).has_value());
  EXPECT_EQ(count("SELECT transcript_speaker_names FROM session"), 0);
}

TEST_F(ExportSettingCommands, CompanionFilesAreRecordedAgainstTheirPlan) {
  auto timeline = session->compile_timeline_within(request(70));
  ASSERT_TRUE(timeline.has_value()) << timeline.error().message();
  const std::vector<std::string> transcripts{"Interview.vtt", "Interview.srt"};
  ASSERT_TRUE(session->record_companions(request(71), 1000, transcripts, timeline->plan, timeline->basis).has_value());
  auto first = session->snapshot()->last_companions;
  ASSERT_TRUE(first.transcripts.has_value());
  EXPECT_EQ(first.transcripts->files, transcripts);
  EXPECT_EQ(first.transcripts->basis, timeline->basis);
  EXPECT_FALSE(first.chapters.has_value());

  // An edit between the plan and the record does not change what is recorded.
  ASSERT_TRUE(cut(1, 1, 2 * testing::kPlanRate, 3 * testing::kPlanRate).has_value());
  ASSERT_TRUE(
      session->record_companions(request(72), 2000, {"Interview.chapters.json"}, timeline->plan, timeline->basis)
          .has_value());
  auto second = session->snapshot()->last_companions;
  EXPECT_EQ(second.transcripts, first.transcripts);
  ASSERT_TRUE(second.chapters.has_value());
  EXPECT_EQ(second.chapters->request_id, request(72));
  EXPECT_EQ(second.chapters->basis, timeline->basis);
  EXPECT_EQ(stored_records(), second);

  // The same request with other names keeps the records of its first call.
  ASSERT_TRUE(session->record_companions(request(72), 3000, {"Other.chapters.json"}, timeline->plan, timeline->basis)
                  .has_value());
  EXPECT_EQ(session->snapshot()->last_companions, second);

  auto other = session->compile_timeline_within(request(73));
  ASSERT_TRUE(other.has_value());
  ASSERT_NE(other->basis, timeline->basis);
  auto mismatch = session->record_companions(request(74), 4000, transcripts, timeline->plan, other->basis);
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error(), EngineError(EngineError::PlanBasisMismatch{}));
  ASSERT_TRUE(session->release_plan(timeline->plan).has_value());
  auto released = session->record_companions(request(74), 4000, transcripts, timeline->plan, timeline->basis);
  ASSERT_FALSE(released.has_value());
  EXPECT_EQ(released.error(), EngineError(EngineError::UnknownPlan{}));
  EXPECT_EQ(stored_records(), second);
}

TEST_F(ExportSettingCommands, ChaptersOfAPlanAreReadFromItsSnapshot) {
  auto timeline = session->compile_timeline_within(request(80));
  ASSERT_TRUE(timeline.has_value());
  auto chapters = session->companion_chapters(timeline->plan, timeline->basis);
  ASSERT_TRUE(chapters.has_value()) << chapters.error().message();
  EXPECT_TRUE(chapters->marks.empty());
  auto mismatch = session->companion_chapters(timeline->plan, core::PlanBasis{core::EditId{5}, core::Revision{}});
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error(), EngineError(EngineError::PlanBasisMismatch{}));
}

TEST_F(ExportSettingCommands, TheSettingsComeBackWithTheProject) {
  start({}, false);
  const ExportSettings settings{Destination::custom(-20), ExportFormat::aac, Quality::aac160, ExportScope::stems};
  const CompanionSettings companions{true, {TranscriptFormat::Srt, TranscriptFormat::Text}, true};
  ASSERT_TRUE(session->set_export_settings(settings).has_value());
  ASSERT_TRUE(session->set_companion_settings(companions).has_value());
  ASSERT_TRUE(session->close().has_value());
  session.reset();

  auto reopened = Session::open(package, testing::local_facts());
  ASSERT_TRUE(reopened.has_value()) << reopened.error().message();
  session = reopened->session;
  EXPECT_EQ(*session->export_settings(), settings);
  EXPECT_EQ(*session->companion_settings(), companions);
}

TEST_F(ExportSettingCommands, AFailedWriteChangesNothingInMemory) {
  auto timeline = session->compile_timeline_within(request(90));
  ASSERT_TRUE(timeline.has_value());
  run("CREATE TRIGGER refuse BEFORE UPDATE ON session BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto expect_io_error = [](const core::Result<void>& written) {
    ASSERT_FALSE(written.has_value());
    ASSERT_TRUE(written.error().is<EngineError::IoError>()) << written.error().message();
    EXPECT_EQ(written.error().get_if<EngineError::IoError>()->reason, "refused");
  };
  expect_io_error(session->set_export_settings(
      ExportSettings{Destination{}, ExportFormat::flac, Quality::flac24, ExportScope::mix}));
  EXPECT_EQ(*session->export_settings(), ExportSettings{});
  expect_io_error(session->set_companion_settings(CompanionSettings{true, {TranscriptFormat::Srt}, true}));
  EXPECT_EQ(*session->companion_settings(), CompanionSettings{});
  expect_io_error(session->record_companions(request(91), 1, {"a.vtt"}, timeline->plan, timeline->basis));
  EXPECT_EQ(session->snapshot()->last_companions, core::CompanionRecords{});
}

TEST_F(ExportSettingCommands, ClosedSessionsAnswerUnknownSession) {
  ASSERT_TRUE(session->close().has_value());
  EXPECT_EQ(session->export_settings().error(), EngineError(EngineError::UnknownSession{}));
  EXPECT_EQ(session->set_export_settings(ExportSettings{}).error(), EngineError(EngineError::UnknownSession{}));
  EXPECT_EQ(session->companion_settings().error(), EngineError(EngineError::UnknownSession{}));
  EXPECT_EQ(session->set_companion_settings(CompanionSettings{}).error(), EngineError(EngineError::UnknownSession{}));
}

}  // namespace
}  // namespace dravenil::session
