#pragma once

// The last complete pause set, kept in the project (table wordless_set) with
// a key of the inputs it was derived from, so that a project opening
// unchanged shows its pauses at once instead of waiting for audio reads.

#include <string>

#include "dravenil-core/transcript/pauses/pause_derivation.h"

namespace dravenil::session {
struct Open;
namespace db {
class Connection;
}
}  // namespace dravenil::session

namespace dravenil::session::transcript {
struct TranscriptStore;
namespace refresh {
struct Inputs;
}
}  // namespace dravenil::session::transcript

namespace dravenil::session::transcript::wordless {

// The stored key: compact JSON of the rule version, each track's current
// transcript id (null without one), the long pause, the track ids and the
// session length.
std::string persisted_key(const TranscriptStore& store, const refresh::Inputs& inputs);

// The intervals text: [start, end, "pause"|"sound"] by start, pauses before
// sounds at an equal start.
std::string intervals_text(const core::transcript::pauses::PauseSet& set);
// Reads an intervals text back; nothing when it does not parse or an
// interval is empty or reversed.
std::optional<core::transcript::pauses::PauseSet> parse_intervals(std::string_view text);

// Whether the set's pauses and sounds are exactly the extents of the current
// words' pause candidates.
bool extents_match(const TranscriptStore& store, const refresh::Inputs& inputs,
                   const core::transcript::pauses::PauseSet& set);

// Writes the store's pause set when it is complete (no pending track). A
// failed write is ignored: the set in memory stays as it is.
void store_derived(db::Connection& db, const TranscriptStore& store, const refresh::Inputs& inputs);

// Once while a project opens, before the session is shared: installs the
// stored set when every check holds, and then only membership awaits the
// rebuild. Otherwise nothing changes.
void install_stored(Open& open);

}  // namespace dravenil::session::transcript::wordless
