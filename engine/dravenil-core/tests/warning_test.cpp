#include "dravenil-core/warning.h"

#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {
namespace {

const TrackId warned_track = test::id_ending<TrackId>(0x7a);

TEST(Warning, EachCodeCarriesItsTrackAndSentence) {
  struct Case {
    Warning warning;
    WarningCode code;
    std::optional<TrackId> track;
    std::string text;
  };
  const std::vector<Case> cases{
      {Warning::synced_folder(), WarningCode::SyncedFolder, std::nullopt,
       "recordings and transcripts copied into this session will be uploaded by iCloud or your "
       "sync service"},
      {Warning::resampled_on_import(warned_track, "Host", 44100, 48000), WarningCode::ResampledOnImport, warned_track,
       "Host was recorded at 44100 Hz and was resampled to the session rate of 48000 Hz on "
       "import"},
      {Warning::downmixed_on_import(warned_track, "Host"), WarningCode::DownmixedOnImport, warned_track,
       "Host had more than one channel and was mixed down to mono on import"},
      {Warning::retire_list_overflow(3), WarningCode::RetireListOverflow, std::nullopt,
       "playback has kept 1,024 superseded edit lists waiting for the audio device (3 times); "
       "memory use grows until playback moves again"},
      {Warning::low_filler_recall(warned_track), WarningCode::LowFillerRecall, warned_track,
       "This engine drops most filler words; the clean-up list will be short"},
      {Warning::orphaned_edits(4294967295U), WarningCode::OrphanedEdits, std::nullopt,
       "4294967295 transcript edits no longer line up with the words; they are listed under "
       "Speakers for review"},
      {Warning::transcript_stale(warned_track, "Guest", true), WarningCode::TranscriptStale, warned_track,
       "Finding the long pauses of Guest"},
      {Warning::transcript_stale(warned_track, std::nullopt, false), WarningCode::TranscriptStale, warned_track,
       "A track is not ready, so long pauses are not shown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.warning, (Warning{c.code, c.track, c.text})) << c.text;
  }
}

TEST(Warning, JsonWritesTheCapitalisedCodeAndNullWithoutATrack) {
  EXPECT_EQ(json::to_text(Warning::orphaned_edits(2)),
            R"({"code":"OrphanedEdits","track":null,"text":"2 transcript edits no longer line up )"
            R"(with the words; they are listed under Speakers for review"})");
  EXPECT_EQ(json::to_text(Warning::low_filler_recall(warned_track)),
            R"({"code":"LowFillerRecall","track":"00000000-0000-0000-0000-00000000007a",)"
            R"("text":"This engine drops most filler words; the clean-up list will be short"})");
}

}  // namespace
}  // namespace dravenil::core
