#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "companions/sources.h"
#include "dravenil-audio/transport/transport.h"
#include "dravenil-core/chapter_list.h"
#include "dravenil-testing/ids.h"
#include "projection_fixture.h"
#include "snapshot/project.h"
#include "snapshot/snapshot_store.h"
#include "track_rows.h"

namespace dravenil::session::snapshot {
namespace {

using testing::kSessionId;

using dravenil::test::request;

core::Frames f(std::uint64_t n) { return core::Frames{n}; }

Track ready(db::TrackRow row) { return Track{std::move(row), {core::TrackState::Ready{}}, nullptr, {}}; }

class Projection : public testing::ProjectedOpen {
 protected:
  void record(std::uint8_t id, std::vector<core::NewEdit> edits) {
    auto recorded = open->history.record_batch(request(id), std::move(edits));
    ASSERT_TRUE(recorded.has_value()) << recorded.error().message();
  }
};

TEST_F(Projection, ANewSessionShowsNothing) {
  const auto snap = shown();
  EXPECT_EQ(snap.session_id, kSessionId);
  EXPECT_EQ(snap.title, "Interview");
  EXPECT_EQ(snap.session_rate, core::SampleRate{0});
  EXPECT_EQ(snap.session_len, f(0));
  EXPECT_TRUE(snap.tracks.empty());
  EXPECT_TRUE(snap.warnings.empty());
  EXPECT_TRUE(snap.chapters.empty());
  EXPECT_FALSE(snap.companions_stale);
  EXPECT_EQ(snap.settings.natural_gap, f(0));
  EXPECT_EQ(snap.settings.long_pause, f(0));
  const auto synced = shown(true);
  ASSERT_EQ(synced.warnings.size(), 1u);
  EXPECT_EQ(synced.warnings[0], core::Warning::synced_folder());
}

TEST_F(Projection, UnsetPauseLengthsFollowTheRate) {
  struct Case {
    std::optional<std::uint32_t> rate;
    std::uint64_t gap;
    std::uint64_t pause;
  };
  for (const Case& c : {Case{48000, 7200, 72000}, Case{44100, 6615, 66150}, Case{std::nullopt, 0, 0}}) {
    open->rate = c.rate ? std::optional(core::SampleRate{*c.rate}) : std::nullopt;
    const auto snap = shown();
    EXPECT_EQ(snap.settings.natural_gap, f(c.gap));
    EXPECT_EQ(snap.settings.long_pause, f(c.pause));
  }
  open->settings.natural_gap = f(100);
  EXPECT_EQ(shown().settings.natural_gap, f(100));
}

TEST_F(Projection, WarningsComeInTheirOrder) {
  open->rate = core::SampleRate{48000};
  open->tracks.push_back(ready(testing::imported_row("Ann", 96000, true, true)));
  open->tracks.push_back(ready(testing::imported_row("Bob", 96000, false, true)));
  // Playback that kept more superseded edit lists than it could hold while the
  // audio device ran without asking for audio.
  auto transport = audio::Transport::make();
  ASSERT_TRUE(transport.has_value());
  open->transport.emplace(std::move(*transport));
  open->transport->engine_started();
  const core::edl::Playlist playlist{{core::edl::KeptRange{f(0), f(96000)}}, {}, f(96000)};
  for (int i = 0; i < 1026; ++i) open->transport->load(playlist, 48000, {}, false);

  const auto snap = shown(true);
  std::vector<core::WarningCode> codes;
  for (const auto& w : snap.warnings) codes.push_back(w.code);
  using W = core::WarningCode;
  EXPECT_EQ(codes, (std::vector{W::SyncedFolder, W::ResampledOnImport, W::DownmixedOnImport, W::DownmixedOnImport,
                                W::RetireListOverflow}));
  EXPECT_EQ(snap.warnings[1].track, open->tracks[0].id());
  EXPECT_EQ(snap.warnings[1].text,
            "Ann was recorded at 44100 Hz and was resampled to the session rate of 48000 Hz on import");
  EXPECT_EQ(snap.warnings[3].track, open->tracks[1].id());
  EXPECT_EQ(snap.warnings[4], core::Warning::retire_list_overflow(open->transport->retire_overflows()));
  open->transport->engine_stopped();
}

TEST_F(Projection, ChaptersArePlacedOnTheEditedProgramme) {
  open->rate = core::SampleRate{48000};
  open->tracks.push_back(ready(testing::imported_row("Ann", 1440000)));
  const core::TrackId ann = open->tracks[0].id();
  using core::ChapterAddPayload;
  using core::ChapterAnchor;
  record(1, {core::NewEdit{core::EditPayload{ChapterAddPayload{{}, ChapterAnchor::word(ann, f(960000)), "Two"}}},
             core::NewEdit{core::EditPayload{ChapterAddPayload{{}, ChapterAnchor::head(), "One"}}}});
  // Ten seconds cut before the second chapter's word.
  record(2, {core::NewEdit{core::NewEdit::CutEdit{core::Cut{f(480000), f(960000), f(0)}}}});

  const auto snap = shown();
  ASSERT_EQ(snap.chapters.size(), 2u);
  EXPECT_EQ(snap.chapters[0].title, "One");
  EXPECT_EQ(snap.chapters[0].out_time, f(0));
  EXPECT_EQ(snap.chapters[1].title, "Two");
  EXPECT_EQ(snap.chapters[1].out_time, f(480000));
  EXPECT_EQ(snap.chapters[1].state, core::ChapterState::placed);
  EXPECT_EQ(snap.out_len, f(960000));

  ASSERT_TRUE(open->history.undo().has_value());
  EXPECT_EQ(shown().chapters[1].out_time, f(960000));
}

TEST_F(Projection, CompanionsGoStaleWithTheHistoryAndTheirSources) {
  open->rate = core::SampleRate{48000};
  open->tracks.push_back(ready(testing::imported_row("Ann", 96000)));
  EXPECT_FALSE(shown().companions_stale);

  const core::CompanionRecord written{
      request(9), 1, {"a.vtt"}, {open->history.cursor_seq(), core::Revision{3}}, companions::sources(*open)};
  open->companions.transcripts = written;
  auto snap = shown();
  EXPECT_FALSE(snap.transcripts_stale);
  EXPECT_FALSE(snap.companions_stale);
  EXPECT_EQ(snap.last_companions.transcripts, written);
  // The transcript revision of the basis is not compared.
  open->companions.transcripts->basis.transcript_revision = core::Revision{4};
  EXPECT_FALSE(shown().companions_stale);

  // An edit after the export makes the transcripts stale; chapters have no record.
  record(1, {core::NewEdit{core::NewEdit::CutEdit{core::Cut{f(0), f(4800), f(0)}}}});
  snap = shown();
  EXPECT_TRUE(snap.transcripts_stale);
  EXPECT_FALSE(snap.chapters_stale);
  EXPECT_TRUE(snap.companions_stale);

  // A chapters record at the current cursor goes stale when a track is added.
  open->companions.chapters = core::CompanionRecord{
      request(10), 2, {"a.chapters.json"}, {open->history.cursor_seq(), core::Revision{3}}, companions::sources(*open)};
  EXPECT_FALSE(shown().chapters_stale);
  open->tracks.push_back(ready(testing::imported_row("Bob", 96000)));
  snap = shown();
  EXPECT_TRUE(snap.chapters_stale);
  EXPECT_TRUE(snap.companions_stale);
}

TEST_F(Projection, TracksShowTheirSpeakerRunAndSourcesFollowRunsAndNames) {
  open->rate = core::SampleRate{48000};
  open->tracks.push_back(ready(testing::imported_row("Ann", 96000)));
  open->tracks.push_back(ready(testing::imported_row("Bob", 96000)));
  const core::TrackId ann = open->tracks[0].id();
  const core::ParticipantId host = core::ParticipantId::make();
  open->participants = {core::transcript::speakers::ParticipantRow{"Host", "#ff0000", host, false}};
  const std::uint64_t before = companions::sources(*open);

  const core::SpeakerRunId run = core::SpeakerRunId::make();
  open->speakers.current.emplace(ann, run);
  const auto snap = shown();
  EXPECT_EQ(snap.tracks[0].speaker_run, run);
  EXPECT_EQ(snap.tracks[1].speaker_run, std::nullopt);
  const std::uint64_t bound = companions::sources(*open);
  EXPECT_NE(bound, before);
  open->participants[0].name = "Presenter";
  EXPECT_NE(companions::sources(*open), bound);
}

TEST(SnapshotStore, SetRecordingsKeepsEverythingElse) {
  core::SessionSnapshot first;
  first.title = "Interview";
  first.session_len = core::Frames{48000};
  SnapshotStore store(first);
  core::RecordingSummary take;
  take.route_count = 2;
  store.set_recordings({take});
  auto loaded = store.load();
  ASSERT_EQ(loaded.recordings.size(), 1u);
  EXPECT_EQ(loaded.recordings[0], take);
  loaded.recordings.clear();
  EXPECT_EQ(loaded, first);
}

}  // namespace
}  // namespace dravenil::session::snapshot
