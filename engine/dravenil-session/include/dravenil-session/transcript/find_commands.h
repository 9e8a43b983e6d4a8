#pragma once

// Find in the transcript and replace-all. Find reads the published epoch view
// without the core lock; places are a view reference and a UTF-16 offset in
// that token's own text. Replace-all turns every match that lies within one
// word into a correction of that word, recorded as one history batch under
// the request id (undone and redone as one step; a repeated id corrects once).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/transcript/find/find.h"
#include "dravenil-core/transcript_ref.h"

namespace dravenil::session::transcript {

using core::transcript::find::FindDirection;
using core::transcript::find::FindOptions;

struct FindPlace {
  core::ViewRef token;
  std::uint32_t utf16 = 0;
  friend bool operator==(const FindPlace&, const FindPlace&) = default;
};

// The tokens searched, first to last inclusive.
struct FindSpan {
  core::ViewRef first;
  core::ViewRef last;
};

// The cursor the nearest match is chosen from.
struct FindFrom {
  FindPlace place;
  FindDirection direction = FindDirection::AtOrAfter;
};

struct FindMatch {
  std::uint32_t ordinal = 0;
  FindPlace first;
  FindPlace last;
  friend bool operator==(const FindMatch&, const FindMatch&) = default;
};

struct FindResult {
  core::Revision revision;
  std::uint32_t count = 0;
  std::vector<FindMatch> matches;
  std::optional<FindMatch> nearest;
};

struct ReplaceAllCommand {
  core::RequestId request_id;
  core::Revision expected_revision;
  std::string query;
  FindOptions options;
  std::string replacement;
};

struct ReplaceAllOutcome {
  // The words corrected.
  std::uint32_t changed = 0;
  core::SessionSnapshot snapshot;
};

}  // namespace dravenil::session::transcript
