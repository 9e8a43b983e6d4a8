#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dravenil-core/transcript/alignment/alignment_profile.h"
#include "session/open.h"
#include "session_fixture.h"
#include "temp_dir.h"
#include "track_rows.h"
#include "transcript/alignment_store.h"

namespace dravenil::session::transcript::alignment::state {
namespace {

const core::TranscriptId kTranscript = *core::TranscriptId::parse("c0000000-0000-4000-8000-000000000001");

// An open project with a ready track, an offline one and a ready track
// without a transcript; the first two have a stored transcript.
class AlignmentOfOpenTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    package = dir / "Interview.dravenil";
    testing::make_package(package);
    auto made = testing::open_state(package);
    ASSERT_TRUE(made.has_value());
    open.emplace(std::move(*made));
    add("host", core::TrackState{core::TrackState::Ready{}}, true);
    add("guest", core::TrackState{core::TrackState::Offline{"gone"}}, true);
    add("room", core::TrackState{core::TrackState::Ready{}}, false);
  }

  void add(const std::string& content, core::TrackState state, bool transcribed) {
    Track track{testing::imported_row(content, 48000), std::move(state), nullptr, {}};
    if (transcribed) {
      core::StoredTranscript stored{.id = content == "host" ? kTranscript : core::TranscriptId::make(),
                                    .track_id = track.id(),
                                    .locale = *core::Locale::make("en-GB"),
                                    .model = std::nullopt,
                                    .words = {},
                                    .speech_level = std::nullopt};
      open->transcripts.transcripts.insert_or_assign(track.id(), std::move(stored));
    }
    ids.push_back(track.id());
    open->tracks.push_back(std::move(track));
  }

  testing::TempDir dir;
  std::filesystem::path package;
  std::optional<Open> open;
  std::vector<core::TrackId> ids;
};

TEST_F(AlignmentOfOpenTracks, TheSourceIsTheTracksMediaAndStoredTranscript) {
  const auto host = source(*open, ids[0]);
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(host->content_hash, open->tracks.find(ids[0])->row.content_hash);
  EXPECT_EQ(host->track, ids[0]);
  EXPECT_EQ(host->transcript, kTranscript);
  EXPECT_EQ(source(*open, ids[2]), std::nullopt);
  EXPECT_EQ(source(*open, core::TrackId::from_content_hash(core::ContentHash{})), std::nullopt);
}

TEST_F(AlignmentOfOpenTracks, OnlyAReadyTrackWithATranscriptHasAnAlignmentState) {
  AlignmentStore store;
  using core::TranscriptAlignment;
  const TranscriptAlignment none{TranscriptAlignment::None{}};
  EXPECT_EQ(transcript_alignment(*open, store, ids[0]), (TranscriptAlignment{TranscriptAlignment::Due{}}));
  EXPECT_EQ(transcript_alignment(*open, store, ids[1]), none);
  EXPECT_EQ(transcript_alignment(*open, store, ids[2]), none);

  core::StoredPass whole;
  whole.profile = std::string(core::transcript::alignment::profile::plain);
  whole.content_hash = source(*open, ids[0])->content_hash;
  whole.track_id = ids[0];
  whole.transcript_id = kTranscript;
  store.passes.push_back(whole);
  EXPECT_EQ(transcript_alignment(*open, store, ids[0]), (TranscriptAlignment{TranscriptAlignment::Ready{}}));
}

}  // namespace
}  // namespace dravenil::session::transcript::alignment::state
