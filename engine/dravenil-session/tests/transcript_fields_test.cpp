#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-testing/ids.h"
#include "projection_fixture.h"
#include "track_rows.h"
#include "transcript/transcript_fields.h"

namespace dravenil::session::transcript::snapshot {
namespace {

core::Frames f(std::uint64_t n) { return core::Frames{n}; }

using dravenil::test::request;

core::TranscriptId transcript_id(std::uint8_t n) {
  core::Uuid::Bytes bytes{};
  bytes[0] = 0x7a;
  bytes[15] = n;
  return core::TranscriptId(core::Uuid(bytes));
}

const core::ParticipantId kAnn = *core::ParticipantId::parse("0d000000-0000-4000-8000-000000000001");

core::StoredTranscript stored(const core::TrackId& track, std::uint8_t id, core::Engine engine, std::int64_t rowid,
                              std::size_t words, std::size_t untrimmed) {
  core::StoredTranscript made{transcript_id(id), track, engine,       *core::Locale::make("ar-EG"),
                              "small",           {},    std::nullopt, rowid};
  for (std::size_t i = 0; i < words; ++i) {
    made.words.push_back(core::Word{"w", f(i * 10), f(i * 10 + 5), std::nullopt, i < untrimmed});
  }
  return made;
}

core::Token token(const core::TrackId& track, std::uint8_t transcript, std::uint32_t index, core::TokenKind kind,
                  std::optional<core::CutId> cut = std::nullopt) {
  core::Token t;
  t.ref = core::TokenRef::Engine{transcript_id(transcript), index};
  t.track = track;
  t.kind = kind;
  t.start = f(index * 10);
  t.end = f(index * 10 + 5);
  t.cut = cut;
  t.speaker.participant = kAnn;
  return t;
}

Track ready(db::TrackRow row) { return Track{std::move(row), {core::TrackState::Ready{}}, nullptr, {}}; }

class TranscriptFieldsTest : public testing::ProjectedOpen {
 protected:
  void SetUp() override {
    ProjectedOpen::SetUp();
    open->rate = core::SampleRate{48000};
    open->tracks.push_back(ready(testing::imported_row("Host", 480000)));
    open->tracks.push_back(ready(testing::imported_row("Guest", 480000)));
    open->tracks.push_back(ready(testing::imported_row("Silent", 480000)));
    host = open->tracks[0].id();
    guest = open->tracks[1].id();
  }

  core::TrackId host;
  core::TrackId guest;
};

TEST_F(TranscriptFieldsTest, RowsCountWordsFillersAndUntrimmedWords) {
  auto& store = open->transcripts;
  store.transcripts.emplace(host, stored(host, 1, core::Engine::apple, 4, 3, 1));
  store.transcripts.emplace(guest, stored(guest, 2, core::Engine::whisper, 2, 2, 0));
  const core::CutId cut = *core::CutId::parse("c0000000-0000-4000-8000-000000000001");
  store.published = std::make_shared<const core::transcript::view::TokenIndex>(core::transcript::view::TokenIndex::make(
      core::Revision{5},
      {token(host, 1, 0, core::TokenKind::word), token(guest, 2, 0, core::TokenKind::filler),
       token(host, 1, 1, core::TokenKind::filler, cut), token(host, 1, 2, core::TokenKind::filler)}));

  const auto snap = shown();
  ASSERT_EQ(snap.transcripts.size(), 3u);
  const auto& first = snap.transcripts[0];
  EXPECT_EQ(first.track_id, host);
  EXPECT_EQ(first.transcript_id, transcript_id(1));
  EXPECT_EQ(first.engine, core::Engine::apple);
  EXPECT_EQ(first.locale, "ar-EG");
  EXPECT_EQ(first.direction, core::TextDirection::right_to_left);
  EXPECT_EQ(first.model, "small");
  EXPECT_EQ(first.state, core::TranscriptState{core::TranscriptState::Ready{}});
  EXPECT_EQ(first.word_count, 3u);
  EXPECT_EQ(first.filler_count, 2u);  // a cut filler still counts
  EXPECT_EQ(first.untrimmed_count, 1u);
  EXPECT_EQ(snap.transcripts[1].filler_count, 1u);
  const auto& silent = snap.transcripts[2];
  EXPECT_EQ(silent.state, core::TranscriptState{core::TranscriptState::None{}});
  EXPECT_FALSE(silent.transcript_id.has_value());
  EXPECT_EQ(silent.word_count + silent.filler_count + silent.untrimmed_count, 0u);

  // The row written last names the engine; only the whisper track warns.
  EXPECT_EQ(snap.last_transcript_engine, core::Engine::apple);
  ASSERT_EQ(snap.warnings.size(), 1u);
  EXPECT_EQ(snap.warnings[0], core::Warning::low_filler_recall(guest));
  EXPECT_EQ(snap.transcript_revision, core::Revision{5});
  store.transcripts.at(guest).rowid = 9;
  EXPECT_EQ(shown().last_transcript_engine, core::Engine::whisper);
}

TEST_F(TranscriptFieldsTest, DismissedOrphansDoNotCount) {
  auto& store = open->transcripts;
  for (std::uint64_t edit : {3, 5, 8})
    store.orphans.push_back(core::transcript::view::Orphan{core::EditId{edit}, {}, host, {}, {}, {}});
  store.dismissed.insert(core::EditId{5});
  const auto snap = shown();
  EXPECT_EQ(snap.orphaned_count, 2u);
  ASSERT_EQ(snap.warnings.size(), 1u);
  EXPECT_EQ(snap.warnings[0], core::Warning::orphaned_edits(2));
  EXPECT_EQ(snap.last_transcript_engine, std::nullopt);
}

TEST_F(TranscriptFieldsTest, CutsShowTheirSourceWhenOneIsStored) {
  auto& store = open->transcripts;
  store.published = std::make_shared<const core::transcript::view::TokenIndex>(
      core::transcript::view::TokenIndex::make(core::Revision{1}, {token(host, 1, 0, core::TokenKind::word)}));
  ASSERT_TRUE(
      open->history.record_batch(request(1), {core::NewEdit{core::NewEdit::CutEdit{core::Cut{f(0), f(5), f(0)}}},
                                              core::NewEdit{core::NewEdit::CutEdit{core::Cut{f(100), f(200), f(0)}}}}));
  const auto cuts = open->history.cut_snapshots();
  ASSERT_EQ(cuts.size(), 2u);
  core::transcript::membership::CutSource source;
  source.cut_id = cuts[0].cut_id;
  source.run_id = cuts[0].cut_id;
  source.kind = core::CutSourceKind::filler;
  // One reference the view still knows, one it no longer does.
  source.refs = {core::TokenRef::Engine{transcript_id(1), 0}, core::TokenRef::Engine{transcript_id(1), 7}};
  store.cut_sources.push_back(source);

  const auto snap = shown();
  ASSERT_EQ(snap.cuts.size(), 2u);
  EXPECT_EQ(snap.cuts[0].source, (core::CutSourceSummary{core::CutSourceKind::filler, 1}));
  EXPECT_FALSE(snap.cuts[1].source.has_value());
}

TEST_F(TranscriptFieldsTest, ParticipantsKeepRowOrderWithSharesAndKeptWords) {
  const core::ParticipantId bob = *core::ParticipantId::parse("0d000000-0000-4000-8000-000000000002");
  open->participants = {core::transcript::speakers::ParticipantRow{"Bob", "#00ff00", bob, true},
                        core::transcript::speakers::ParticipantRow{"Ann", "#ff0000", kAnn, false}};
  const core::CutId cut = *core::CutId::parse("c0000000-0000-4000-8000-000000000001");
  open->transcripts.published =
      std::make_shared<const core::transcript::view::TokenIndex>(core::transcript::view::TokenIndex::make(
          core::Revision{1}, {token(host, 1, 0, core::TokenKind::word), token(host, 1, 1, core::TokenKind::word, cut),
                              token(host, 1, 2, core::TokenKind::filler)}));

  const auto snap = shown();
  ASSERT_EQ(snap.participants.size(), 2u);
  // A retired participant keeps its row but holds no share.
  EXPECT_EQ(snap.participants[0], (core::ParticipantSnapshot{bob, "Bob", "#00ff00", 0.0F, true, 0}));
  const auto& ann = snap.participants[1];
  EXPECT_EQ(ann.name, "Ann");
  EXPECT_EQ(ann.colour, "#ff0000");
  EXPECT_FLOAT_EQ(ann.talk_share, 1.0F);
  // The cut word no longer counts.
  EXPECT_EQ(ann.words, 2u);
  EXPECT_FLOAT_EQ(snap.unclear_share, 0.0F);
}

TEST_F(TranscriptFieldsTest, TracksWithPausesStillToFindWarnOnceThereAreWords) {
  auto& store = open->transcripts;
  const core::TrackId gone = testing::imported_row("Gone", 10).id;
  store.pauses.set.unready = {host, gone};
  // Without a stored transcript there are no pauses to find.
  EXPECT_TRUE(shown().warnings.empty());

  store.transcripts.emplace(guest, stored(guest, 2, core::Engine::apple, 1, 1, 0));
  const auto snap = shown();
  // The fixture's tracks hold no cache reader: they are not ready.
  const std::vector<core::Warning> expected{core::Warning::transcript_stale(host, "Host", false),
                                            core::Warning::transcript_stale(gone, std::nullopt, false)};
  EXPECT_EQ(snap.warnings, expected);
  EXPECT_EQ(snap.warnings[1].text, "A track is not ready, so long pauses are not shown");
}

}  // namespace
}  // namespace dravenil::session::transcript::snapshot
