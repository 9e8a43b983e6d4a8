#include "dravenil-core/engine_error.h"

#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {
namespace {

using dravenil::test::uuid_ending;
using E = EngineError;

const TrackId failing_track{uuid_ending(0x7a)};
const CutId failing_cut{uuid_ending(0xc7)};
const std::string path = "/Sessions/Episode.dravenil/media/host.wav";

ModelId model() {
  ModelId::Bytes b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 8 + 1);
  return ModelId(b);
}
const std::string model_text = "0109111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e9f1f9";

Locale en_us() { return *Locale::make("en-US"); }

struct Case {
  EngineError error;
  std::string_view code;
  std::string message;
};

// One error of every kind, in wire order, with its code and display text.
std::vector<Case> every_kind() {
  const std::string t = "00000000-0000-0000-0000-00000000007a";
  const std::string c = "00000000-0000-0000-0000-0000000000c7";
  return {
      {E::UnknownSession{}, "unknown_session", "unknown session"},
      {E::UnknownTrack{}, "unknown_track", "unknown track"},
      {E::UnknownLane{}, "unknown_lane", "unknown speaker lane"},
      {E::UnknownCut{}, "unknown_cut", "unknown cut"},
      {E::ListingStopped{}, "listing_stopped", "the clean-up listing is stopped; the session closes"},
      {E::CutNotActive{failing_cut}, "cut_not_active", "cut " + c + " is undone or removed"},
      {E::IoError{path, "permission denied"}, "io_error", "file system error at " + path + ": permission denied"},
      {E::MediaUnreadable{path, "no audio track"}, "media_unreadable",
       "cannot read media " + path + ": no audio track"},
      {E::MediaMissing{failing_track}, "media_missing", "original media of track " + t + " is missing from media/"},
      {E::CacheUnreadable{failing_track}, "cache_unreadable", "cache of track " + t + " is unreadable"},
      {E::TrackNotReady{failing_track}, "track_not_ready", "track " + t + " is not ready"},
      {E::InsufficientDiskSpace{4800000000, 1000}, "insufficient_disk_space",
       "not enough disk space: 4800000000 bytes needed, 1000 bytes available"},
      {E::RateMismatch{SampleRate{48000}, SampleRate{44100}}, "rate_mismatch",
       "sample rate mismatch: expected 48000 Hz, found 44100 Hz"},
      {E::SessionLocked{}, "session_locked", "session is open in another process"},
      {E::SessionCorrupt{"cursor at edit 9 is not the end of a surviving batch"}, "session_corrupt",
       "session database is corrupt: cursor at edit 9 is not the end of a surviving batch"},
      {E::SessionOnNetworkVolume{"/Volumes/nas/Episode.dravenil"}, "session_on_network_volume",
       "session /Volumes/nas/Episode.dravenil is not on a local volume"},
      {E::MigrationFailed{1, 2, "disk full"}, "migration_failed",
       "schema migration from version 1 to 2 failed: disk full"},
      {E::ProjectTooOld{4, 5}, "project_too_old", "project schema 4 is below minimum 5"},
      {E::AlignmentInProgress{failing_track}, "alignment_in_progress", "track " + t + " is already being aligned"},
      {E::AlignmentNotApplicable{NotApplicable::no_transcript}, "alignment_not_applicable",
       "alignment is not applicable: NoTranscript"},
      {E::InvalidRange{}, "invalid_range", "invalid range: start must precede end within the session"},
      {E::PlacementInvariant{failing_cut}, "placement_invariant", "placement invariant failed for cut " + c},
      {E::UnknownProfile{}, "unknown_profile", "unknown aligner profile"},
      {E::CutOutOfRange{}, "cut_out_of_range", "cut range intersects an active cut or lies outside its bounds"},
      {E::InvalidFade{}, "invalid_fade", "invalid fade: it must be even and no longer than the cut"},
      {E::Cancelled{}, "cancelled", "cancelled"},
      {E::RenderFailed{"disk full"}, "render_failed", "render failed: disk full"},
      {E::NothingToUndo{}, "nothing_to_undo", "nothing to undo"},
      {E::NothingToRedo{}, "nothing_to_redo", "nothing to redo"},
      {E::RequestIdReused{RequestId(uuid_ending(0x4e))}, "request_id_reused",
       "request id 00000000-0000-0000-0000-00000000004e was already used by a different "
       "command"},
      {E::UnknownModel{model()}, "unknown_model", "unknown model " + model_text},
      {E::UnknownEdit{}, "unknown_edit", "unknown orphaned edit"},
      {E::TranscriptionInProgress{failing_track}, "transcription_in_progress",
       "track " + t + " is already being transcribed"},
      {E::UnknownJob{}, "unknown_job", "unknown transcription job"},
      {E::JobEnded{JobId(uuid_ending(0x0b))}, "job_ended",
       "transcription job 00000000-0000-0000-0000-00000000000b has ended"},
      {E::EngineUnavailable{Engine::whisper, EngineUnavailableCode::model_not_ready}, "engine_unavailable",
       "engine whisper is unavailable: model_not_ready"},
      {E::SpeechAssetsUnavailable{en_us()}, "speech_assets_unavailable", "speech assets for en-US are not installed"},
      {E::UnsupportedLocale{Engine::apple, en_us()}, "unsupported_locale",
       "engine apple does not support locale en-US"},
      {E::InvalidWordList{7, WordListCode::empty_text}, "invalid_word_list",
       "invalid word list: word 7 is refused (empty_text)"},
      {E::ModelInvalid{ModelInvalidCode::file_digest_mismatch}, "model_invalid",
       "invalid model pack: file_digest_mismatch"},
      {E::ModelInUse{model()}, "model_in_use", "model " + model_text + " is in use by a job"},
      {E::UnknownToken{}, "unknown_token", "unknown token"},
      {E::StaleToken{}, "stale_token", "the token changed since the view was read"},
      {E::TokenAlreadyCut{failing_cut}, "token_already_cut", "token is already cut by cut " + c},
      {E::InvalidCorrection{}, "invalid_correction", "invalid correction"},
      {E::UnknownParticipant{}, "unknown_participant", "unknown participant"},
      {E::ParticipantRetired{}, "participant_retired", "participant is retired"},
      {E::ParticipantInUse{}, "participant_in_use", "participant is assigned to a track"},
      {E::InvalidSetting{SettingName::long_pause}, "invalid_setting", "setting long_pause is out of range"},
      {E::SessionBusy{}, "session_busy", "session is busy; retry"},
      {E::StaleEpoch{9}, "stale_epoch", "the clean-up list is stale; the current epoch is 9"},
      {E::ReviewRequired{{TokenRef::engine(TranscriptId(uuid_ending(0x75)), 3), TokenRef::inserted(EditId{5}),
                          PauseRef{Frames{10}, Frames{20}}}},
       "review_required", "3 review-marked rows are not listed as reviewed"},
      {E::SpeakerDetectionInProgress{failing_track}, "speaker_detection_in_progress",
       "speakers are already being detected on track " + t},
      {E::StaleSource{}, "stale_source", "the track's audio changed since detection began"},
      {E::IncompleteActivity{}, "incomplete_activity", "speaker activity does not cover the track"},
      {E::UnknownLease{}, "unknown_lease", "unknown model slot lease"},
      {E::UnknownPlan{}, "unknown_plan", "unknown render plan"},
      {E::PlanHasNoAudio{}, "plan_has_no_audio", "the render plan holds no audio"},
      {E::PlanBasisMismatch{}, "plan_basis_mismatch", "the companion basis is not the one held with the render plan"},
      {E::InvalidAnchor{}, "invalid_anchor", "the chapter's word is not in this session"},
      {E::UnknownChapter{}, "unknown_chapter", "unknown chapter"},
      {E::ChapterRemoved{}, "chapter_removed", "the chapter is removed"},
      {E::UnsupportedFile{}, "unsupported_file", "the file cannot be decoded for the report"},
      {E::EncodeFailed{EncodeFailedCode::length_overflow}, "encode_failed", "the MP3 encoder failed: length_overflow"},
  };
}

TEST(EngineError, EveryKindHasItsCodeMessageAndTag) {
  auto cases = every_kind();
  ASSERT_EQ(cases.size(), EngineError::kind_count);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.error.tag(), i + 1);  // the table is in wire order
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(engine_error_code(c.error.tag()), c.code);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(fmt::format("{}", c.error), c.message);
  }
  EXPECT_EQ(engine_error_code(0), "");
  EXPECT_EQ(engine_error_code(65), "");
}

TEST(EngineError, SubCodesShowTheirNames) {
  struct SubCase {
    EngineError error;
    std::string message;
  };
  const SubCase cases[] = {
      {E::EngineUnavailable{Engine::apple, EngineUnavailableCode::unsupported_on_this_mac},
       "engine apple is unavailable: unsupported_on_this_mac"},
      {E::EngineUnavailable{Engine::whisper, EngineUnavailableCode::missing_engine_identity},
       "engine whisper is unavailable: missing_engine_identity"},
      {E::InvalidWordList{2, WordListCode::inverted_time}, "invalid word list: word 2 is refused (inverted_time)"},
      {E::InvalidWordList{0, WordListCode::control_character},
       "invalid word list: word 0 is refused (control_character)"},
      {E::ModelInvalid{ModelInvalidCode::compile_failed}, "invalid model pack: compile_failed"},
      {E::InvalidSetting{SettingName::custom_target}, "setting custom_target is out of range"},
      {E::InvalidSetting{SettingName::project_title}, "setting project_title is out of range"},
      {E::EncodeFailed{EncodeFailedCode::codec_invariant}, "the MP3 encoder failed: codec_invariant"},
      {E::ReviewRequired{}, "0 review-marked rows are not listed as reviewed"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(EngineError, CopiesCompareEqualAndTravelThroughResults) {
  EngineError original = E::ReviewRequired{{PauseRef{Frames{1}, Frames{2}}}};
  EngineError copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_NE(copy, EngineError(E::ReviewRequired{}));
  EXPECT_NE(EngineError(E::NothingToUndo{}), EngineError(E::NothingToRedo{}));

  auto fails = []() -> Result<int> { return std::unexpected(E::SessionCorrupt{"x"}); };
  Result<int> r = fails();
  ASSERT_FALSE(r.has_value());
  ASSERT_TRUE(r.error().is<E::SessionCorrupt>());
  EXPECT_EQ(r.error().get_if<E::SessionCorrupt>()->detail, "x");
}

}  // namespace
}  // namespace dravenil::core
