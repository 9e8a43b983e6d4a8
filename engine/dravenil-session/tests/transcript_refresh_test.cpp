#include "transcript/epoch/refresh.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dravenil-core/edit_history.h"
#include "epoch_fixture.h"
#include "transcript/epoch.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/pause_state.h"
#include "transcript/refresh_inputs.h"
#include "transcript/shared.h"

namespace dravenil::session::transcript {
namespace {

using core::Frames;
using core::TokenKind;

// One track of 300 frames: words [0, 50) and [150, 200), silence between and
// after them; pauses from 50 frames on.
class TranscriptRefresh : public testing::EpochFixture {
 public:
  void SetUp() override {
    EpochFixture::SetUp();
    track = add_spoken_track();
  }

  refresh::RefreshOutcome run(bool replaced = false) {
    return refresh::refresh({shared, slot, &reads}, *open, open->history.project(open->tracks.session_len()), replaced);
  }

  std::shared_ptr<const epoch::EpochView> view() const { return slot.current(); }

  void cut(std::uint64_t start, std::uint64_t end) {
    auto recorded = open->history.record_cut(core::RequestId::make(), core::CutId::make(),
                                             core::Cut{Frames{start}, Frames{end}, Frames{0}}, core::CutHint::exact);
    ASSERT_TRUE(recorded.has_value()) << recorded.error().message();
  }

  shared::Shared shared;
  epoch::EpochSlot slot;
  std::atomic<std::uint64_t> reads{0};
  core::TrackId track;
};

TEST_F(TranscriptRefresh, NothingIsPublishedWithoutASessionRate) {
  open->rate.reset();
  EXPECT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  EXPECT_EQ(view()->epoch, 0u);
  EXPECT_FALSE(view()->rate.has_value());
}

TEST_F(TranscriptRefresh, PublishesTheWordsPausesAndLanes) {
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  const auto published = view();
  EXPECT_EQ(published->epoch, 1u);
  EXPECT_EQ(published->rate, core::SampleRate{testing::kGridRate});
  EXPECT_EQ(published->session_len, Frames{300});
  std::vector<std::pair<TokenKind, std::uint64_t>> tokens;
  for (const core::Token& t : published->tokens->tokens()) tokens.emplace_back(t.kind, t.start.value);
  const std::vector<std::pair<TokenKind, std::uint64_t>> expected{
      {TokenKind::word, 0}, {TokenKind::pause, 50}, {TokenKind::word, 150}, {TokenKind::pause, 200}};
  EXPECT_EQ(tokens, expected);
  ASSERT_NE(published->lanes_of(track), nullptr);
  EXPECT_EQ(published->lanes_of(track)->lanes.size(), 1u);
  EXPECT_EQ(published->lane_key(), published->lanes->id());
  EXPECT_EQ(published->tracks, std::vector<core::TrackId>{track});
}

TEST_F(TranscriptRefresh, AnUnchangedRefreshKeepsTheEpochAndItsSharedPieces) {
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  const auto first = view();
  const std::uint64_t reads_before = reads.load();
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  const auto second = view();
  EXPECT_NE(first, second);
  EXPECT_EQ(second->epoch, first->epoch);
  EXPECT_EQ(second->frames, first->frames);
  EXPECT_EQ(second->lanes, first->lanes);
  EXPECT_EQ(second->tokens->revision(), first->tokens->revision());
  EXPECT_EQ(reads.load(), reads_before);
}

TEST_F(TranscriptRefresh, TheEpochRisesWithWhatPlansDependOn) {
  struct Case {
    const char* name;
    std::function<void(TranscriptRefresh&)> change;
  };
  const std::vector<Case> cases{
      {"a new cut", [](TranscriptRefresh& t) { t.cut(60, 100); }},
      {"the long pause", [](TranscriptRefresh& t) { t.open->settings.long_pause = Frames{60}; }},
      {"collapse pauses", [](TranscriptRefresh& t) { t.open->settings.collapse_pauses = true; }},
      {"a track's state", [](TranscriptRefresh& t) { t.open->tracks[0].take_offline("cache of track is unreadable"); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
    const std::uint64_t before = view()->epoch;
    c.change(*this);
    ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}}) << c.name;
    EXPECT_EQ(view()->epoch, before + 1) << c.name;
  }
}

TEST_F(TranscriptRefresh, AReplacedTranscriptIsOneWholesaleStepOfTheRing) {
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  add_words(track, {{0, 40}, {150, 200}});
  ASSERT_EQ(run(true), refresh::RefreshOutcome{refresh::Refreshed{}});
  ASSERT_FALSE(view()->refs.steps().empty());
  EXPECT_FALSE(view()->refs.steps().back()->changed.has_value());

  // A change of one word's extent is a step naming what it touched.
  // (Stored words change only with a new revision of the store.)
  open->transcripts.transcripts.at(track).words[0].end = Frames{45};
  open->transcripts.revision.value += 1;
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  ASSERT_TRUE(view()->refs.steps().back()->changed.has_value());
  EXPECT_TRUE(view()->refs.steps().back()->changed->contains(
      core::ViewRef(core::TokenRef::engine(open->transcripts.transcripts.at(track).id, 0))));
}

TEST_F(TranscriptRefresh, AReaderKeepsTheViewItTook) {
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  const auto held = view();
  const auto tokens = held->tokens->tokens();
  open->settings.long_pause = Frames{200};
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  EXPECT_EQ(held->epoch, 1u);
  EXPECT_EQ(held->tokens->tokens(), tokens);
  EXPECT_EQ(view()->epoch, 2u);
}

TEST_F(TranscriptRefresh, WhileTheRebuildOwnsMembershipACutIsShownFromItsSource) {
  cut(140, 210);
  const core::ViewRef second(core::TokenRef::engine(transcript, 1));
  const core::ViewRef first(core::TokenRef::engine(transcript, 0));
  const auto cut_id = open->history.cut_snapshots().front().cut_id;
  open->transcripts.cut_sources.push_back(
      core::transcript::membership::CutSource{{first, second},
                                              {{Frames{0}, Frames{50}}, {Frames{150}, Frames{200}}},
                                              {"word0", "word1"},
                                              cut_id,
                                              cut_id,
                                              core::CutSourceKind::words});
  // A source whose cut is not active claims nothing.
  const core::CutId gone = core::CutId::make();
  open->transcripts.cut_sources.push_back(core::transcript::membership::CutSource{
      {first}, {{Frames{0}, Frames{50}}}, {"word0"}, gone, gone, core::CutSourceKind::words});
  open->transcripts.rebuild_state = RebuildState::membership_pending;
  open->transcripts.pauses.key = pause_set::PauseKey::of(open->transcripts, *refresh::Inputs::of(*open));

  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  EXPECT_EQ(reads.load(), 0u);
  const auto& tokens = view()->tokens;
  ASSERT_NE(tokens->get(second), nullptr);
  EXPECT_EQ(tokens->get(second)->cut, cut_id);
  EXPECT_EQ(tokens->get(first)->cut, std::nullopt);
  EXPECT_EQ(view()->membership.at(second), cut_id);
}

TEST_F(TranscriptRefresh, ACacheFailingDuringMembershipNamesItsTrack) {
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  cut(140, 210);
  std::filesystem::resize_file(dir / "a.f32", 0);
  EXPECT_EQ(run(), refresh::RefreshOutcome{refresh::TrackUnreadable{track}});
  EXPECT_EQ(view()->epoch, 1u);
}

TEST_F(TranscriptRefresh, JobsOfATrackWithoutAudioFail) {
  const core::JobId job = core::JobId::make();
  shared.jobs()->register_with(job_table::NewJob{"en-US", open->tracks[0].cache, job, track, 300}, 0);
  open->tracks[0].take_offline("gone");
  ASSERT_EQ(run(), refresh::RefreshOutcome{refresh::Refreshed{}});
  const auto* entry = shared.jobs()->get(job);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, (job_table::JobState{job_table::JobState::Failed{
                              core::TranscriptionFailure{core::TranscriptionFailureCode::read_failed, std::nullopt}}}));
}

TEST_F(TranscriptRefresh, OnlyPassesOfTheCurrentTranscriptAndMediaArePublished) {
  const core::ContentHash media = open->tracks[0].row.content_hash;
  auto pass = [&](std::uint64_t seq, core::TranscriptId of, core::ContentHash hash,
                  std::optional<core::AlignmentFailure> failure) {
    core::StoredPass p;
    p.profile = "profile";
    p.content_hash = hash;
    p.track_id = track;
    p.transcript_id = of;
    p.created_seq = seq;
    p.outcome = failure;
    return p;
  };
  const std::vector<core::StoredPass> passes{
      pass(1, transcript, media, std::nullopt),
      pass(2, transcript, media, core::AlignmentFailure::engine_error),
      pass(3, core::TranscriptId::make(), media, std::nullopt),
      pass(4, transcript, testing::hash_of_text("other media"), std::nullopt),
      pass(5, transcript, media, std::nullopt),
  };
  const auto made = epoch::alignment_inputs(passes, 7, open->transcripts, *refresh::Inputs::of(*open));
  std::vector<std::uint64_t> published;
  for (const auto& p : made.passes) published.push_back(p.created_seq);
  EXPECT_EQ(published, (std::vector<std::uint64_t>{1, 5}));
  EXPECT_EQ(made.generation, 7u);
  EXPECT_EQ(made.engines.at(track), core::Engine::apple);
}

}  // namespace
}  // namespace dravenil::session::transcript
