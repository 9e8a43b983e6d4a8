#pragma once

// The state of an open project that sits behind the core lock. Every command
// reads and changes it only while holding that lock (see core.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/settings.h"
#include "dravenil-audio/transport/transport.h"
#include "dravenil-core/companion_records.h"
#include "dravenil-core/companion_settings.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/export_settings.h"
#include "dravenil-core/recording_summary.h"
#include "dravenil-core/transcript/speakers/participant_row.h"
#include "dravenil-core/units.h"
#include "dravenil-core/uuid.h"
#include "media/imports.h"
#include "processing/store.h"
#include "render/plans.h"
#include "session/session_lock.h"
#include "session/tracks.h"
#include "snapshot/chapter_memo.h"
#include "speakers/store.h"
#include "transcript/snapshot_memo.h"
#include "transcript/transcript_store.h"

namespace dravenil::session {

// A 32-byte lane partition id.
using LanesKey = std::array<std::uint8_t, 32>;

// Every field has a default, so the state can be assembled by naming only
// what differs from a new project.
struct Open {
  // The transcript settings as stored; unset durations resolve at the rate.
  db::StoredSettings settings{};
  // The writable connection to session.sqlite.
  db::Database db;
  // The held package lock.
  SessionLock lock;
  std::string title{};
  core::History history{};
  Tracks tracks{};
  // Imports in flight, their failures, and the cache rebuild queue.
  media::Imports imports{};
  std::vector<core::RecordingSummary> recordings{};
  // The records of the last companion files written with an export.
  core::CompanionRecords companions{};
  // Unset until the first track fixes it.
  std::optional<core::SampleRate> rate{};
  // The workspace the project belongs to.
  std::optional<core::WorkspaceToken> workspace{};
  // The speakers, retired ones included: participants are never deleted.
  std::vector<core::transcript::speakers::ParticipantRow> participants{};
  // Stored speaker runs, their bindings and each track's current run.
  speakers::store::SpeakerStore speakers{};
  // How exports are made and which companion files they write.
  core::ExportSettings export_settings{};
  core::CompanionSettings companion_settings{};
  // Set at the start of close; from then on every command fails.
  bool offline = false;
  // The lane key last loaded into the transport.
  std::optional<LanesKey> lanes_key{};
  // The studio switches and processed-cache records.
  processing::store::Store studio_store{};
  // Stored transcripts, cut and kept sources, and the derived transcript state.
  transcript::TranscriptStore transcripts{};
  // Sums the snapshot projection keeps between snapshots. The projection reads
  // the open state and changes nothing else; what the memo holds never shows.
  mutable transcript::snapshot::SnapshotMemo snapshot_memo{};
  mutable snapshot::ChapterMemo chapter_memo{};
  // The playback transport; taken out when close begins. It cannot be
  // move-assigned, so neither can Open: an optional<Open> is emplaced and reset.
  std::optional<audio::Transport> transport{};

  // The transport, or UnknownSession once close has taken it out.
  core::Result<audio::Transport*> require_transport() {
    if (!transport) return std::unexpected(core::EngineError::UnknownSession{});
    return &*transport;
  }

  // The render plans and export snapshots held for exports in progress.
  render::Plans plans{};
};

}  // namespace dravenil::session
