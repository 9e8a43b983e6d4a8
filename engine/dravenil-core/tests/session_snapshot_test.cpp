#include "dravenil-core/session_snapshot.h"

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

// Every member is written, in order; lists are empty, optionals null.
TEST(SessionSnapshotJson, EmptyProjectWritesEveryMember) {
  SessionSnapshot snapshot;
  snapshot.session_id = uuid_ending(0x01);
  snapshot.title = "Episode 1";
  snapshot.session_rate = SampleRate{48000};
  snapshot.settings.default_locale = "en-US";
  snapshot.studio.cleanup_amount = "light";
  std::string text;
  append_json(text, snapshot);

  const std::string studio = json::to_text(snapshot.studio);
  EXPECT_EQ(text, R"({"studio":)" + studio +
                      R"(,"session_id":"00000000-0000-0000-0000-000000000001",)"
                      R"("title":"Episode 1","session_rate":48000,"session_len":0,"out_len":0,)"
                      R"("tracks":[],"recordings":[],"participants":[],"cuts":[],)"
                      R"("cursor":{"undoable":false,"redoable":false,"undo_batch":null,"redo_batch":null},)"
                      R"("warnings":[],)"
                      R"("settings":{"natural_gap":0,"long_pause":0,"collapse_pauses":false,)"
                      R"("discourse_fillers":false,"default_engine":"apple","default_locale":"en-US",)"
                      R"("detect_speakers":null},)"
                      R"("transcript_revision":0,"derivation_epoch":0,"transcripts":[],)"
                      R"("last_transcript_engine":null,"orphaned_count":0,"unclear_share":0.0,)"
                      R"("speaker_jobs":[],"alignment_jobs":[],"chapters":[],)"
                      R"("last_companions":{"transcripts":null,"chapters":null},)"
                      R"("transcripts_stale":false,"chapters_stale":false,"companions_stale":false})");

  // Appending keeps what the buffer held.
  std::string buffer = "x";
  append_json(buffer, snapshot);
  EXPECT_EQ(buffer, "x" + text);
}

TEST(SessionSettings, DefaultGapAndPauseAreRoundedAtTheSessionRate) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t gap;
    std::uint64_t pause;
  };
  const std::vector<Case> cases{{48000, 7200, 72000}, {44100, 6615, 66150}, {22050, 3308, 33075}, {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(SessionSettings::default_natural_gap(SampleRate{c.rate}), Frames{c.gap}) << c.rate;
    EXPECT_EQ(SessionSettings::default_long_pause(SampleRate{c.rate}), Frames{c.pause}) << c.rate;
  }
}

SessionSnapshot full_snapshot() {
  SessionSnapshot s;
  s.studio.cleanup_on = true;
  s.studio.cleanup_amount = "medium";
  s.session_id = uuid_ending(0x01);
  s.title = "Caf\u00e9 \"live\"\n";
  s.session_rate = SampleRate{48000};
  s.session_len = Frames{960000};
  s.out_len = Frames{912000};

  ContentHash::Bytes hash{};
  hash.fill(0x0f);
  s.tracks = {
      TrackSnapshot{TrackId(uuid_ending(0x7a)),
                    "Host",
                    {TrackState::Ready{}},
                    CacheRebuild::failed,
                    Frames{960000},
                    SampleRate{44100},
                    true,
                    false,
                    ContentHash(hash),
                    ParticipantId(uuid_ending(0xa1)),
                    SpeakerRunId(uuid_ending(0x5e))},
      TrackSnapshot{TrackId(uuid_ending(0x7b)),
                    "Guest",
                    {TrackState::Offline{"file moved"}},
                    CacheRebuild::not_rebuilding,
                    Frames{0},
                    SampleRate{48000},
                    false,
                    true,
                    ContentHash(hash),
                    std::nullopt,
                    std::nullopt},
  };
  s.recordings = {RecordingSummary{RecordingId(uuid_ending(0x2c)),
                                   RecordingSourceState::sealed,
                                   2,
                                   Frames{4800},
                                   Frames{4700},
                                   RecordingSourceContent::audio,
                                   false,
                                   1700000000000,
                                   SampleRate{48000},
                                   std::nullopt,
                                   {RecordingCue{1, Frames{2400}, false}}}};
  s.participants = {
      ParticipantSnapshot{ParticipantId(uuid_ending(0xa1)), "Ann", "#ff8800", 0.75F, false, 120},
      ParticipantSnapshot{ParticipantId(uuid_ending(0xa2)), "Bo", "blue", nan, true, 0},
  };
  s.cuts = {
      CutSnapshot{CutId(uuid_ending(0xc1)), EditId{4}, Frames{1000}, Frames{2000}, Frames{96}, CutOrigin::placed,
                  RequestId(uuid_ending(0xb1)), CutSourceSummary{CutSourceKind::filler, 3}},
      CutSnapshot{CutId(uuid_ending(0xc2)), EditId{5}, Frames{3000}, Frames{4000}, Frames{0}, CutOrigin::nudged,
                  RequestId(uuid_ending(0xb1)), std::nullopt},
  };
  s.cursor = Cursor{true, false, BatchSummary{RequestId(uuid_ending(0xb1)), BatchKind::cut, 2, 2}, std::nullopt};
  s.warnings = {
      Warning{WarningCode::SyncedFolder, std::nullopt, "synced"},
      Warning{WarningCode::ResampledOnImport, TrackId(uuid_ending(0x7a)), "resampled"},
  };
  s.settings = SessionSettings{Frames{7200}, Frames{72000}, true, false, Engine::whisper, "fr-FR", false};
  s.transcript_revision = Revision{9};
  s.derivation_epoch = 11;
  s.transcripts = {
      TranscriptSnapshot{TrackId(uuid_ending(0x7a)),
                         TranscriptId(uuid_ending(0xd1)),
                         Engine::whisper,
                         "ar",
                         TextDirection::right_to_left,
                         "base.en",
                         {TranscriptState::Ready{}},
                         {TranscriptAlignment::Failed{AlignmentFailure::lease_revoked}},
                         std::nullopt,
                         100,
                         5,
                         2},
      TranscriptSnapshot{
          TrackId(uuid_ending(0x7b)),
          std::nullopt,
          std::nullopt,
          std::nullopt,
          TextDirection::left_to_right,
          std::nullopt,
          {TranscriptState::Failed{TranscriptionFailure{TranscriptionFailureCode::engine_error, std::nullopt}}},
          {TranscriptAlignment::None{}},
          JobId(uuid_ending(0xe1)),
          0,
          0,
          0},
  };
  s.last_transcript_engine = Engine::whisper;
  s.orphaned_count = 4294967295U;
  s.unclear_share = 16.0F;
  s.speaker_jobs = {
      SpeakerJob{JobId(uuid_ending(0xe2)),
                 TrackId(uuid_ending(0x7a)),
                 {SpeakerJobState::Ended{{SpeakerJobOutcome::Failed{SpeakerFailureCode::stale_source}}}}}};
  s.alignment_jobs = {
      AlignmentJob{JobId(uuid_ending(0xe3)),
                   TrackId(uuid_ending(0x7a)),
                   {AlignmentKind::Window{Frames{10}, Frames{20}}},
                   {AlignmentJobState::Running{0.5F}}},
      AlignmentJob{
          JobId(uuid_ending(0xe4)),
          TrackId(uuid_ending(0x7b)),
          {AlignmentKind::Whole{}},
          {AlignmentJobState::Ended{AlignmentOutcome{AlignmentOutcome::Failed{AlignmentFailure::engine_error}}}}},
  };
  s.chapters = {
      ChapterSnapshot{EditId{6}, "Intro", ChapterAnchor::head(), Frames{0}, ChapterState::placed},
      ChapterSnapshot{EditId{7}, "Talk", ChapterAnchor::word(TrackId(uuid_ending(0x7a)), Frames{48000}), Frames{47000},
                      ChapterState::moved_to_cut},
  };
  s.last_companions = CompanionRecords{
      CompanionRecord{RequestId(uuid_ending(0xf1)), 1700000001, {"E.vtt"}, PlanBasis{EditId{5}, Revision{9}}, 77},
      std::nullopt};
  s.transcripts_stale = true;
  s.companions_stale = true;
  return s;
}

TEST(SessionSnapshotJson, FullSnapshotWritesTheCompactForm) {
  const auto s = full_snapshot();
  const std::string expected =
      R"({"studio":)" + json::to_text(s.studio) +
      R"(,"session_id":"00000000-0000-0000-0000-000000000001",)"
      R"("title":"Café \"live\"\n","session_rate":48000,"session_len":960000,"out_len":912000,)"
      R"("tracks":[{"id":"00000000-0000-0000-0000-00000000007a","name":"Host","state":"ready",)"
      R"("cache_rebuild":"failed","frames":960000,"source_rate":44100,"resampled":true,)"
      R"("downmixed":false,)"
      R"("content_hash":"0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f",)"
      R"("participant":"00000000-0000-0000-0000-0000000000a1",)"
      R"("speaker_run":"00000000-0000-0000-0000-00000000005e"},)"
      R"({"id":"00000000-0000-0000-0000-00000000007b","name":"Guest",)"
      R"("state":{"offline":"file moved"},"cache_rebuild":"not_rebuilding","frames":0,)"
      R"("source_rate":48000,"resampled":false,"downmixed":true,)"
      R"("content_hash":"0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f",)"
      R"("participant":null,"speaker_run":null}],)"
      R"("recordings":[{"id":"00000000-0000-0000-0000-00000000002c","state":"sealed",)"
      R"("route_count":2,"checkpoint":4800,"usable":4700,"source_content":"audio",)"
      R"("requires_recovery":false,"started_utc":1700000000000,"rate":48000,"failure":null,)"
      R"("cues":[{"number":1,"frame":2400,"unavailable":false}]}],)"
      R"("participants":[{"id":"00000000-0000-0000-0000-0000000000a1","name":"Ann",)"
      R"("colour":"#ff8800","talk_share":0.75,"retired":false,"words":120},)"
      R"({"id":"00000000-0000-0000-0000-0000000000a2","name":"Bo","colour":"blue",)"
      R"("talk_share":null,"retired":true,"words":0}],)"
      R"("cuts":[{"cut_id":"00000000-0000-0000-0000-0000000000c1","edit_id":4,"start":1000,)"
      R"("end":2000,"fade":96,"origin":"placed",)"
      R"("batch_id":"00000000-0000-0000-0000-0000000000b1",)"
      R"("source":{"kind":"filler","tokens":3}},)"
      R"({"cut_id":"00000000-0000-0000-0000-0000000000c2","edit_id":5,"start":3000,)"
      R"("end":4000,"fade":0,"origin":"nudged",)"
      R"("batch_id":"00000000-0000-0000-0000-0000000000b1","source":null}],)"
      R"("cursor":{"undoable":true,"redoable":false,)"
      R"("undo_batch":{"id":"00000000-0000-0000-0000-0000000000b1","kind":"cut","cuts":2,)"
      R"("edits":2},"redo_batch":null},)"
      R"("warnings":[{"code":"SyncedFolder","track":null,"text":"synced"},)"
      R"({"code":"ResampledOnImport","track":"00000000-0000-0000-0000-00000000007a",)"
      R"("text":"resampled"}],)"
      R"("settings":{"natural_gap":7200,"long_pause":72000,"collapse_pauses":true,)"
      R"("discourse_fillers":false,"default_engine":"whisper","default_locale":"fr-FR",)"
      R"("detect_speakers":false},)"
      R"("transcript_revision":9,"derivation_epoch":11,)"
      R"("transcripts":[{"track_id":"00000000-0000-0000-0000-00000000007a",)"
      R"("transcript_id":"00000000-0000-0000-0000-0000000000d1","engine":"whisper",)"
      R"("locale":"ar","direction":"right_to_left","model":"base.en","state":"ready",)"
      R"("alignment":{"failed":"lease_revoked"},"job":null,"word_count":100,)"
      R"("filler_count":5,"untrimmed_count":2},)"
      R"({"track_id":"00000000-0000-0000-0000-00000000007b","transcript_id":null,)"
      R"("engine":null,"locale":null,"direction":"left_to_right","model":null,)"
      R"("state":{"failed":{"code":"engine_error","os_code":null}},"alignment":"none",)"
      R"("job":"00000000-0000-0000-0000-0000000000e1","word_count":0,"filler_count":0,)"
      R"("untrimmed_count":0}],)"
      R"("last_transcript_engine":"whisper","orphaned_count":4294967295,)"
      R"("unclear_share":16.0,)"
      R"("speaker_jobs":[{"job_id":"00000000-0000-0000-0000-0000000000e2",)"
      R"("track_id":"00000000-0000-0000-0000-00000000007a",)"
      R"("state":{"ended":{"failed":"stale_source"}}}],)"
      R"("alignment_jobs":[{"job_id":"00000000-0000-0000-0000-0000000000e3",)"
      R"("track_id":"00000000-0000-0000-0000-00000000007a",)"
      R"("kind":{"window":{"from":10,"to":20}},"state":{"running":0.5}},)"
      R"({"job_id":"00000000-0000-0000-0000-0000000000e4",)"
      R"("track_id":"00000000-0000-0000-0000-00000000007b","kind":"whole",)"
      R"("state":{"ended":{"failed":"engine_error"}}}],)"
      R"("chapters":[{"id":6,"title":"Intro","anchor":{"at":"head"},"out_time":0,)"
      R"("state":"placed"},{"id":7,"title":"Talk","anchor":{"at":"word",)"
      R"("track_id":"00000000-0000-0000-0000-00000000007a","start":48000},)"
      R"("out_time":47000,"state":"moved_to_cut"}],)"
      R"("last_companions":{"transcripts":{"request_id":"00000000-0000-0000-0000-0000000000f1",)"
      R"("written_at":1700000001,"files":["E.vtt"],)"
      R"("basis":{"cursor":5,"transcript_revision":9},"sources":77},"chapters":null},)"
      R"("transcripts_stale":true,"chapters_stale":false,"companions_stale":true})";
  EXPECT_EQ(json::to_text(s), expected);
}

TEST(SessionSnapshotJson, JobAndTranscriptStatesTakeTheirNamedForms) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases{
      {json::to_text(TranscriptState{TranscriptState::None{}}), R"("none")"},
      {json::to_text(TranscriptState{TranscriptState::Registered{}}), R"("registered")"},
      {json::to_text(TranscriptState{TranscriptState::Running{0.25F}}), R"({"running":0.25})"},
      {json::to_text(TranscriptState{TranscriptState::Running{nan}}), R"({"running":null})"},
      {json::to_text(TranscriptState{TranscriptState::Cancelled{}}), R"("cancelled")"},
      {json::to_text(
           TranscriptState{TranscriptState::Failed{TranscriptionFailure{TranscriptionFailureCode::read_failed, -5}}}),
       R"({"failed":{"code":"read_failed","os_code":-5}})"},
      {json::to_text(TranscriptAlignment{TranscriptAlignment::Due{}}), R"("due")"},
      {json::to_text(TranscriptAlignment{TranscriptAlignment::Ready{}}), R"("ready")"},
      {json::to_text(SpeakerJobState{SpeakerJobState::Queued{}}), R"("queued")"},
      {json::to_text(SpeakerJobState{SpeakerJobState::Running{1.0F}}), R"({"running":1.0})"},
      {json::to_text(SpeakerJobState{SpeakerJobState::Publishing{}}), R"("publishing")"},
      {json::to_text(SpeakerJobState{SpeakerJobState::Ended{{SpeakerJobOutcome::Published{}}}}),
       R"({"ended":"published"})"},
      {json::to_text(SpeakerJobState{SpeakerJobState::Ended{{SpeakerJobOutcome::Cancelled{}}}}),
       R"({"ended":"cancelled"})"},
      {json::to_text(AlignmentJobState{AlignmentJobState::Queued{}}), R"("queued")"},
      {json::to_text(AlignmentJobState{AlignmentJobState::Storing{}}), R"("storing")"},
      {json::to_text(AlignmentJobState{AlignmentJobState::Ended{AlignmentOutcome{AlignmentOutcome::Stored{}}}}),
       R"({"ended":"stored"})"},
      {json::to_text(AlignmentJobState{AlignmentJobState::Ended{AlignmentOutcome{AlignmentOutcome::StaleSource{}}}}),
       R"({"ended":"stale_source"})"},
      {json::to_text(TrackState{TrackState::Decoding{}}), R"("decoding")"},
      {json::to_text(TrackState{TrackState::Failed{"unreadable"}}), R"({"failed":"unreadable"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace dravenil::core
