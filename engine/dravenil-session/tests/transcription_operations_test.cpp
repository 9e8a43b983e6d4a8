#include "db/transcription_operations.h"

#include <gtest/gtest.h>

#include "db_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::GroupState;

TEST(TranscriptionOperationColumns, OnlyACommittedStateHasTheCommittedMember) {
  TempDir dir;
  Connection conn = open_plain(dir / "states.db");
  const core::TrackId track = *core::TrackId::parse("00000000-0000-0000-0000-00000000007a");
  const core::TranscriptId transcript = *core::TranscriptId::parse("00000000-0000-0000-0000-000000000075");
  const core::TranscriptionFailure failure{core::TranscriptionFailureCode::read_failed, 5};
  const std::pair<GroupState, bool> states[] = {
      {{GroupState::Adding{}}, false},
      {{GroupState::Prepared{}}, false},
      {{GroupState::Refused{failure}}, false},
      {{GroupState::Recognizing{}}, false},
      {{GroupState::Interrupted{}}, false},
      {{GroupState::Failed{failure}}, false},
      {{GroupState::Committed{}}, true},
      {{GroupState::Committed{{{track, transcript}, {track, transcript}}}}, true},
  };
  for (const auto& [state, committed] : states) {
    const std::string text = db::transcription_operations::encode(state);
    auto stmt = Statement::prepare(conn, "SELECT json_type(?1, '$.Committed') IS NULL");
    ASSERT_TRUE(stmt);
    stmt->bind(1, text);
    ASSERT_TRUE(stmt->step().value_or(false));
    EXPECT_EQ(stmt->int64(0), committed ? 0 : 1) << text;
    EXPECT_EQ(core::json::from_text<GroupState>(text), state);
  }
  EXPECT_EQ(db::transcription_operations::encode(GroupState{GroupState::Adding{}}), R"("Adding")");
}

TEST(TranscriptionOperationColumns, IntentTextReadsBack) {
  const core::GroupIntent intent{core::GroupChoice{core::OperationKind::remaining, core::Engine::apple,
                                                   *core::Locale::make("en-GB"), std::nullopt, true},
                                 {{*core::TrackId::parse("00000000-0000-0000-0000-00000000007a"), std::nullopt}},
                                 std::nullopt};
  const std::string text = db::transcription_operations::encode(intent);
  EXPECT_TRUE(text.starts_with(R"({"kind":"Remaining","engine":"apple","locale":"en-GB",)")) << text;
  EXPECT_EQ(core::json::from_text<core::GroupIntent>(text), intent);
}

}  // namespace
}  // namespace dravenil::session::testing
