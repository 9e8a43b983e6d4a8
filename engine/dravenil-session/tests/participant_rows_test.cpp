// Participants and the participant of each track.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/participants.h"
#include "db/track_row.h"
#include "db_fixture.h"
#include "project_fixture.h"
#include "track_rows.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using db::participants::ParticipantRow;

const core::ParticipantId kAnn = *core::ParticipantId::parse("10000000-0000-4000-8000-000000000001");
const core::ParticipantId kBo = *core::ParticipantId::parse("10000000-0000-4000-8000-000000000002");

class ParticipantRows : public ProjectDatabase {
 protected:
  std::vector<ParticipantRow> load() {
    auto rows = db::participants::load_participants(conn());
    EXPECT_TRUE(rows.has_value()) << rows.error().message();
    return rows.value_or(std::vector<ParticipantRow>{});
  }
  void upsert(const ParticipantRow& row) {
    auto done = db::participants::upsert_participant(conn(), row);
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }
};

TEST_F(ParticipantRows, AnEmptyTableLoadsAsNoParticipants) { EXPECT_TRUE(load().empty()); }

TEST_F(ParticipantRows, AnUpdateKeepsTheParticipantsPlace) {
  upsert({"Ann", "slot:1", kAnn, false});
  upsert({"Bo", "#ff0000", kBo, false});
  upsert({"Annie", "slot:3", kAnn, true});
  EXPECT_EQ(load(), (std::vector<ParticipantRow>{{"Annie", "slot:3", kAnn, true}, {"Bo", "#ff0000", kBo, false}}));
  EXPECT_EQ(dump(conn(), "participants", {"id", "retired"}),
            "'10000000-0000-4000-8000-000000000001'|1\n'10000000-0000-4000-8000-000000000002'|0\n");
}

TEST_F(ParticipantRows, ATracksParticipantIsSetAndCleared) {
  const db::TrackRow track = imported_row("voice", 4800);
  ASSERT_TRUE(track.insert(conn()).has_value());
  upsert({"Ann", "slot:1", kAnn, false});

  ASSERT_TRUE(db::participants::set_track_participant(conn(), track.id, kAnn).has_value());
  auto loaded = db::TrackRow::load_all(conn());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at(0).participant, kAnn);

  ASSERT_TRUE(db::participants::set_track_participant(conn(), track.id, std::nullopt).has_value());
  EXPECT_EQ(text_value(conn(), "SELECT quote(participant) FROM tracks"), "NULL");
  loaded = db::TrackRow::load_all(conn());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at(0).participant, std::nullopt);

  // A track without a row changes nothing and is not reported.
  EXPECT_TRUE(db::participants::set_track_participant(conn(), imported_row("other", 1).id, kAnn).has_value());
  // A participant without a row is the database's refusal.
  auto unknown = db::participants::set_track_participant(conn(), track.id, kBo);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().primary(), 19);  // SQLITE_CONSTRAINT
  EXPECT_EQ(text_value(conn(), "SELECT quote(participant) FROM tracks"), "NULL");
}

struct LoadCase {
  const char* name;
  const char* sql;
  const char* detail;
};

class StoredParticipants : public ParticipantRows, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(StoredParticipants, EndTheLoadAtTheFirstFault) {
  exec(conn(), GetParam().sql);
  auto rows = db::participants::load_participants(conn());
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error(), EngineError(EngineError::SessionCorrupt{GetParam().detail}));
}

INSTANTIATE_TEST_SUITE_P(
    Participants, StoredParticipants,
    ::testing::Values(
        LoadCase{"IdIsAWord",
                 "INSERT INTO participants VALUES ('10000000-0000-4000-8000-000000000001', 'Ann', 'c', 0),"
                 " ('speaker', 'Bo', 'c', 0)",
                 "participants.id is not a UUID"},
        // A table without STRICT typing stands in for a file written by other means.
        LoadCase{"FlagIsText",
                 "PRAGMA foreign_keys = OFF; DROP TABLE participants;"
                 " CREATE TABLE participants (id TEXT, name TEXT, colour TEXT, retired);"
                 " INSERT INTO participants VALUES ('10000000-0000-4000-8000-000000000001', 'Ann', 'c', 'no')",
                 "participants does not read back: column 3 (retired) holds text, expected integer"},
        LoadCase{"NoTable", "PRAGMA foreign_keys = OFF; DROP TABLE participants",
                 "participants does not read back: no such table: participants"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dravenil::session::testing
