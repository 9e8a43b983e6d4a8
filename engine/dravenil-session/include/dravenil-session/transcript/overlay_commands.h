#pragma once

// The transcript overlay commands: corrected words, inserted words, deleted
// insertions, speaker assignments of word ranges and dismissed sounds. They
// change how the transcript reads without touching the stored words or the
// audio. Each records one edit as a history batch of its own under its request
// id (so undo takes it back, and a repeated id is answered from the batch)
// and stores no `requests` row.
//
// References are judged against the revision the caller read them at: a
// revision above the published one is InvalidRange, a token changed since is
// StaleToken, one the view does not hold UnknownToken. Texts are normalised
// (InvalidCorrection when refused).

#include <optional>
#include <string>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

namespace dravenil::session::transcript {

struct FrameRange {
  core::Frames start;
  core::Frames end;
};

struct InsertCommand {
  core::RequestId request_id;
  core::Revision expected_revision;
  core::TrackId track_id;
  // The word the new one follows; none inserts at the track's start.
  std::optional<core::TokenRef> after;
  std::string text;
  // Where the word sits; none places it after `after`.
  std::optional<FrameRange> range;
  std::optional<core::InsertSource> source;
};

struct AssignSpeakerCommand {
  core::RequestId request_id;
  core::Revision expected_revision;
  core::TrackId track_id;
  core::TokenRef first;
  core::TokenRef last;
  // None clears the assignment.
  std::optional<core::ParticipantId> participant;
};

struct OverlayOutcome {
  // The first edit row of the command's batch.
  core::EditId edit_id;
  core::SessionSnapshot snapshot;
};

struct InsertOutcome {
  core::EditId edit_id;
  // The inserted word: the inserted reference of `edit_id`.
  core::TokenRef token;
  core::SessionSnapshot snapshot;
};

}  // namespace dravenil::session::transcript
