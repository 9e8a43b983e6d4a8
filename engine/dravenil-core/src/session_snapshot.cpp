#include "dravenil-core/session_snapshot.h"

namespace dravenil::core {

Frames SessionSettings::default_natural_gap(SampleRate session_rate) { return frames_from_seconds(0.15, session_rate); }

Frames SessionSettings::default_long_pause(SampleRate session_rate) { return frames_from_seconds(1.5, session_rate); }

void to_json(json::Value& out, const ParticipantSnapshot& participant) {
  json::ObjectWriter w(out);
  w.field("id", participant.id);
  w.field("name", participant.name);
  w.field("colour", participant.colour);
  w.field("talk_share", participant.talk_share);
  w.field("retired", participant.retired);
  w.field("words", participant.words);
}

void to_json(json::Value& out, const SessionSettings& settings) {
  json::ObjectWriter w(out);
  w.field("natural_gap", settings.natural_gap);
  w.field("long_pause", settings.long_pause);
  w.field("collapse_pauses", settings.collapse_pauses);
  w.field("discourse_fillers", settings.discourse_fillers);
  w.field("default_engine", settings.default_engine);
  w.field("default_locale", settings.default_locale);
  w.field("detect_speakers", settings.detect_speakers);
}

void to_json(json::Value& out, const SessionSnapshot& snapshot) {
  json::ObjectWriter w(out);
  w.field("studio", snapshot.studio);
  w.field("session_id", snapshot.session_id);
  w.field("title", snapshot.title);
  w.field("session_rate", snapshot.session_rate);
  w.field("session_len", snapshot.session_len);
  w.field("out_len", snapshot.out_len);
  w.field("tracks", snapshot.tracks);
  w.field("recordings", snapshot.recordings);
  w.field("participants", snapshot.participants);
  w.field("cuts", snapshot.cuts);
  w.field("cursor", snapshot.cursor);
  w.field("warnings", snapshot.warnings);
  w.field("settings", snapshot.settings);
  w.field("transcript_revision", snapshot.transcript_revision);
  w.field("derivation_epoch", snapshot.derivation_epoch);
  w.field("transcripts", snapshot.transcripts);
  w.field("last_transcript_engine", snapshot.last_transcript_engine);
  w.field("orphaned_count", snapshot.orphaned_count);
  w.field("unclear_share", snapshot.unclear_share);
  w.field("speaker_jobs", snapshot.speaker_jobs);
  w.field("alignment_jobs", snapshot.alignment_jobs);
  w.field("chapters", snapshot.chapters);
  w.field("last_companions", snapshot.last_companions);
  w.field("transcripts_stale", snapshot.transcripts_stale);
  w.field("chapters_stale", snapshot.chapters_stale);
  w.field("companions_stale", snapshot.companions_stale);
}

void append_json(std::string& buffer, const SessionSnapshot& snapshot) { buffer += json::to_text(snapshot); }

}  // namespace dravenil::core
