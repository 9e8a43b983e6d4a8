#include "dravenil-core/studio_snapshot.h"

#include "dravenil-testing/ids.h"
#include "quiet_nan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dravenil::core {

namespace {

using test::uuid_ending;
using testing::nan;

ContentHash hash_of(std::uint8_t fill) {
  ContentHash::Bytes b{};
  b.fill(fill);
  return ContentHash(b);
}

TEST(StudioSnapshotJson, InitialBlockWritesTheNewBadgeAndAnOffPreview) {
  StudioSnapshot studio;
  studio.cleanup_amount = "light";
  EXPECT_EQ(json::to_text(studio), R"({"cleanup_on":false,"cleanup_amount":"light","levels_on":false,"generation":0,)"
                                   R"("job":null,"running":false,"fraction":0.0,"worker_track":null,)"
                                   R"("waiting_for_export":false,"native_failure":null,"tracks":[],)"
                                   R"("badge":{"state":"Measuring","revision":0,"integrated_lufs":null,)"
                                   R"("destination":"apple_podcasts","target_lufs":-16.0,"failure":null},)"
                                   R"("render_revision":0,)"
                                   R"("preview":{"state":"Off","monitor_original":false,"monitor_adjusted":false,)"
                                   R"("destination":"","target_lufs":null,"prepared_lufs":null,)"
                                   R"("prepared_peak_dbtp":null,"passes":0,"prepared_revision":null,)"
                                   R"("plan_gain_db":null,"corrections":0},"levels_updating":false})");
}

TEST(StudioSnapshotJson, TrackStatesAreCapitalisedAndCarryTheirFieldsAsObjects) {
  struct Case {
    StudioTrackState state;
    std::string text;
  };
  const std::vector<Case> cases{
      {{StudioTrackState::Waiting{}}, R"("Waiting")"},
      {{StudioTrackState::Cleaning{0.25F}}, R"({"Cleaning":{"fraction":0.25}})"},
      {{StudioTrackState::Cleaning{std::nanf("")}}, R"({"Cleaning":{"fraction":null}})"},
      {{StudioTrackState::Published{}}, R"("Published")"},
      {{StudioTrackState::Stopped{}}, R"("Stopped")"},
      {{StudioTrackState::Failed{StudioFailure::CalibrationFailed}}, R"({"Failed":{"code":"CalibrationFailed"}})"},
      {{StudioTrackState::Failed{StudioFailure::NotEnoughSpace}}, R"({"Failed":{"code":"NotEnoughSpace"}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::to_text(c.state), c.text);
}

TEST(StudioSnapshotJson, TrackWithFiguresWritesHashesNullFiguresAndLanes) {
  StudioResultFigures figures;
  figures.room_noise_reduced = true;
  figures.room_noise = false;  // checked, none found: false, not null
  figures.pause_before_dbfs = -61.5;
  figures.pause_after_dbfs = nan;
  figures.mean_rule_gain_db = 2.0;
  figures.lift_db = std::numeric_limits<double>::infinity();
  figures.ride_min_db = -3.25;
  figures.lanes = {
      StudioLaneFigures{ParticipantId(uuid_ending(0xa1)), 1.5, std::nullopt, 0.1, false},
      StudioLaneFigures{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
  };
  const StudioTrackSnapshot track{TrackId(uuid_ending(0x7a)),      hash_of(0xab), std::nullopt, figures,
                                  {StudioTrackState::Published{}}, true};
  EXPECT_EQ(json::to_text(track), R"({"track":"00000000-0000-0000-0000-00000000007a",)"
                                  R"("key":"abababababababababababababababababababababababababababababababab",)"
                                  R"("balance":null,)"
                                  R"("figures":{"room_noise_reduced":true,"hum_hz":null,"room_noise":false,)"
                                  R"("pause_before_dbfs":-61.5,"pause_after_dbfs":null,"mean_rule_gain_db":2.0,)"
                                  R"("balance_offset_db":null,"lift_db":null,"ride_min_db":-3.25,"ride_max_db":null,)"
                                  R"("lanes":[{"participant":"00000000-0000-0000-0000-0000000000a1","lift_db":1.5,)"
                                  R"("ride_min_db":null,"ride_max_db":0.1,"left_as_recorded":false},)"
                                  R"({"participant":null,"lift_db":null,"ride_min_db":null,"ride_max_db":null,)"
                                  R"("left_as_recorded":true}]},"state":"Published","updating":true})");
}

TEST(StudioSnapshotJson, RunningJobWithPreparedPreviewAndFailedBadge) {
  StudioSnapshot studio;
  studio.cleanup_on = true;
  studio.cleanup_amount = "medium";
  studio.levels_on = true;
  studio.generation = 4;
  studio.job = JobId(uuid_ending(0x10));
  studio.running = true;
  studio.fraction = 0.5F;
  studio.worker_track = TrackId(uuid_ending(0x7a));
  studio.native_failure = StudioNativeFailure::FormatRefused;
  studio.badge =
      StudioBadge{StudioBadgeState::Failed, 3, -23.5F, "spotify", -14.0F, StudioMeasureFailure::AudioUnreadable};
  studio.render_revision = 12;
  studio.preview =
      StudioPreview{StudioPreviewState::BelowTarget, true, false, "spotify", -14.0F, -18.25F, -1.0F, 2, 12, 4.25F, 7};
  studio.levels_updating = true;
  EXPECT_EQ(json::to_text(studio),
            R"({"cleanup_on":true,"cleanup_amount":"medium","levels_on":true,"generation":4,)"
            R"("job":"00000000-0000-0000-0000-000000000010","running":true,"fraction":0.5,)"
            R"("worker_track":"00000000-0000-0000-0000-00000000007a",)"
            R"("waiting_for_export":false,"native_failure":"FormatRefused","tracks":[],)"
            R"("badge":{"state":"Failed","revision":3,"integrated_lufs":-23.5,)"
            R"("destination":"spotify","target_lufs":-14.0,"failure":"AudioUnreadable"},)"
            R"("render_revision":12,)"
            R"("preview":{"state":"BelowTarget","monitor_original":true,"monitor_adjusted":false,)"
            R"("destination":"spotify","target_lufs":-14.0,"prepared_lufs":-18.25,)"
            R"("prepared_peak_dbtp":-1.0,"passes":2,"prepared_revision":12,)"
            R"("plan_gain_db":4.25,"corrections":7},"levels_updating":true})");
}

}  // namespace
}  // namespace dravenil::core
