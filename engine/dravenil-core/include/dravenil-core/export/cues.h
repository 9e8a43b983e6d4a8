#pragma once

// The transcript of an edited programme as the companion transcript files
// write it. `kept_words` walks the transcript view once and places every word
// and filler that survives the edit on the output timeline, with its speaker
// and the breaks before it (the plain-text and JSON writers print these);
// `build::cues` packs the kept words into subtitle cues of at most two lines
// per the format's line width (the WebVTT and SRT writers print those).
//
// Breaks: a word starts afresh after a pause or sound anywhere in the
// transcript, after a paragraph break on its own track, when the speaker
// changes, or after a gap on its track of a second, or of 0.3 s after a
// sentence end. Cut words count for gaps and sentence ends but are not kept.
//
// Widths count characters that are not combining marks (text_reading.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dravenil-core/companion_settings.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

namespace dravenil::core {
namespace edl {
struct Playlist;
}
namespace transcript::view {
class TokenIndex;
}
}  // namespace dravenil::core

namespace dravenil::core::export_cues {

// One kept range of the programme: source frames [source_start, source_end)
// played from output frame `output_start`.
struct KeptSpan {
  Frames source_start;
  Frames source_end;
  Frames output_start;
  friend bool operator==(const KeptSpan&, const KeptSpan&) = default;
};

// The playlist's kept ranges, each starting where the ones before it end.
std::vector<KeptSpan> kept_spans(const edl::Playlist& playlist);

// What the cues read of an export: the programme, its transcript revision, the
// speakers' names and which tracks are written right to left. The index must
// outlive the call.
struct Snapshot {
  std::vector<KeptSpan> kept;  // in source order
  Frames output_length;
  const transcript::view::TokenIndex* index = nullptr;
  std::unordered_map<ParticipantId, std::string> names;
  std::unordered_map<TrackId, bool> right_to_left;
  SampleRate rate;
};

struct KeptWord {
  std::string text;                  // the display text, trimmed
  std::optional<std::string> label;  // the speaker's name when names are asked for
  std::optional<std::string> name;   // the speaker's name whenever there is one
  Frames start;                      // on the output timeline
  Frames end;
  TrackId track;
  bool right_to_left = false;
  std::optional<ParticipantId> participant;
  bool paragraph_start = false;
  bool break_before = false;
  friend bool operator==(const KeptWord&, const KeptWord&) = default;
};

struct Cue {
  std::vector<std::string> lines;  // one or two
  std::optional<std::string> label;
  Frames start;
  Frames end;
  bool right_to_left = false;
  friend bool operator==(const Cue&, const Cue&) = default;
};

// Items with the rate the writers turn frames into times with.
template <class Item>
struct Transcript {
  std::vector<Item> items;
  SampleRate rate;
};

struct CueProfile {
  bool counts_name = false;      // the speaker's name shares the first line
  std::uint64_t name_extra = 0;  // characters printed around the name
  std::uint64_t width = 0;       // characters per line
  std::size_t lines = 0;         // lines per cue

  friend constexpr bool operator==(const CueProfile&, const CueProfile&) = default;
};
inline constexpr CueProfile vtt_profile{false, 0, 65, 2};
inline constexpr CueProfile srt_profile{true, 2, 32, 2};

// The profile of a cue format; none for the formats that print kept words.
std::optional<CueProfile> profile_of(TranscriptFormat format);

Transcript<KeptWord> kept_words(const Snapshot& snapshot, bool speaker_names);

namespace build {

// Cues sorted by start (on equal starts, by the word that opened them). A word
// wider than its line is split into pieces of whole clusters that share its
// time in proportion. Each track has at most one open cue, so speakers who
// overlap get overlapping cues.
Transcript<Cue> cues(const Transcript<KeptWord>& words, const CueProfile& profile);

}  // namespace build
}  // namespace dravenil::core::export_cues
