#include "transcript/commit.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "db/database.h"
#include "db/requests.h"
#include "db/settings.h"
#include "db_fixture.h"
#include "dravenil-core/edit_history.h"
#include "new_open_fixture.h"
#include "session/bundle.h"
#include "session/open.h"

namespace dravenil::session::transcript::commit {
namespace {

using core::EngineError;
using core::Frames;

const core::RequestId kRequest = *core::RequestId::parse("10000000-0000-4000-8000-000000000001");
const core::RequestId kOther = *core::RequestId::parse("10000000-0000-4000-8000-000000000002");

class TranscriptCommit : public testing::NewOpen {
 protected:
  std::int64_t count(std::string_view sql) { return testing::scalar(open->db.conn(), sql); }

  // The history with one exact cut recorded under `id`, and what it appends.
  std::pair<core::History, core::Append> with_cut(const core::RequestId& id) {
    core::History next = open->history;
    auto recorded = next.record_batch(
        id,
        {core::NewEdit{core::NewEdit::CutEdit{core::Cut{Frames{100}, Frames{200}, Frames{0}}, core::CutHint::exact}}});
    EXPECT_TRUE(recorded.has_value() && recorded->append.has_value());
    return {std::move(next), *recorded->append};
  }
};

TEST_F(TranscriptCommit, HistoryIsInstalledOnlyAfterCommit) {
  auto [next, append] = with_cut(kRequest);
  ASSERT_TRUE(overlay(*open, next, append).has_value());
  EXPECT_EQ(open->history.rows().size(), 1u);
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 1);
  EXPECT_EQ(count("SELECT cursor FROM session"), 1);
}

TEST_F(TranscriptCommit, FailuresRollBackAndLeaveTheHistory) {
  // The stored result's id is already taken: the request insert fails after
  // the edit rows were written.
  {
    auto tx = open->db.transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(db::requests::insert_request_json(*tx, kOther, "settings", "{}").has_value());
    ASSERT_TRUE(tx->commit().has_value());
  }
  const std::string path = open->db.path().string();
  struct Case {
    const char* what;
    Writes writes;
    JobCheck check;
    std::optional<std::string> reason;  // of the IoError; none to only check it failed
  };
  const Case cases[] = {
      {"writer fails",
       [](db::Transaction& tx) { return db::requests::insert_request_json(tx, kOther, "restore", "{}"); },
       {},
       std::nullopt},
      {"job no longer live", {}, [] { return false; }, "Query returned no rows"},
  };
  for (const auto& c : cases) {
    auto [next, append] = with_cut(kRequest);
    auto failed = commit(*open, next, append, c.writes, c.check);
    ASSERT_FALSE(failed.has_value()) << c.what;
    const auto* io = failed.error().get_if<EngineError::IoError>();
    ASSERT_NE(io, nullptr) << c.what << ": " << failed.error().message();
    EXPECT_EQ(io->path, path) << c.what;
    if (c.reason) {
      EXPECT_EQ(io->reason, *c.reason) << c.what;
    }
    EXPECT_TRUE(open->history.rows().empty()) << c.what;
    EXPECT_EQ(count("SELECT count(*) FROM edits"), 0) << c.what;
    EXPECT_EQ(count("SELECT cursor FROM session"), 0) << c.what;
  }

  // A check that passes lets the commit through.
  bool checked = false;
  auto [next, append] = with_cut(kRequest);
  ASSERT_TRUE(commit(*open, next, append, {}, [&] { return checked = true; }).has_value());
  EXPECT_TRUE(checked);
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 1);
}

TEST_F(TranscriptCommit, SettingsRowAndAppliedAreStoredTogether) {
  db::StoredSettings settings;
  settings.natural_gap = Frames{std::numeric_limits<std::uint64_t>::max()};
  settings.collapse_pauses = true;
  settings.default_engine = core::Engine::whisper;
  settings.default_locale = "fr-FR";
  settings.detect_speakers = false;
  ASSERT_TRUE(commit::settings(*open, settings, kRequest).has_value());

  EXPECT_EQ(count("SELECT natural_gap FROM session"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(count("SELECT long_pause IS NULL FROM session"), 1);
  EXPECT_EQ(testing::text_value(open->db.conn(), "SELECT default_engine FROM session"), "whisper");
  auto loaded = db::settings::load_settings(open->db.conn());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->default_locale, "fr-FR");
  EXPECT_TRUE(loaded->collapse_pauses);
  EXPECT_EQ(loaded->detect_speakers, std::optional<bool>(false));

  auto stored = db::requests::find_request(open->db.conn(), kRequest);
  ASSERT_TRUE(stored.has_value() && stored->has_value());
  EXPECT_EQ(**stored, (db::requests::RequestRow{"settings", "{}"}));

  // The same id again fails on the stored row and changes nothing.
  settings.collapse_pauses = false;
  ASSERT_FALSE(commit::settings(*open, settings, kRequest).has_value());
  EXPECT_EQ(count("SELECT collapse_pauses FROM session"), 1);
}

}  // namespace
}  // namespace dravenil::session::transcript::commit
