#pragma once

// The chapters of a project. Chapters live only in the edit history, so they
// follow undo and redo: replaying the applied chapter rows gives the live
// chapters, and placing their anchors on the output timeline gives the list
// the snapshot shows.

#include "dravenil-core/chapter_anchor.h"
#include "dravenil-core/chapter_snapshot.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravenil::core {

namespace edl {
class Timeline;
}  // namespace edl

// A chapter in force. Its id is that of the chapter_add row that made it.
struct ChapterRecord {
  EditId id;
  std::string title;
  ChapterAnchor anchor;

  friend bool operator==(const ChapterRecord&, const ChapterRecord&) = default;
};

enum class ChapterStanding : std::uint8_t { live, removed };

// The replay of the chapter rows up to the history's cursor: the live
// chapters by id, and the standing of every chapter id met on the way.
struct ChapterReplay {
  std::map<EditId, ChapterRecord> live;
  std::map<EditId, ChapterStanding> standing;
};

// An anchor placed on the output timeline, before conflicts are marked.
struct ChapterPlace {
  Frames out_time;
  ChapterState state = ChapterState::placed;

  friend bool operator==(const ChapterPlace&, const ChapterPlace&) = default;
};

// Where `anchor` falls in the edited programme. The head is at 0 (after the
// end when the programme is empty); a word is at the kept frames before it,
// moved to the join of the cut that holds it when it lies in cut audio, and
// after the end when that is not before the programme's end.
ChapterPlace place(const ChapterAnchor& anchor, const edl::Timeline& timeline);

// The snapshots of `records` (given in id order) on `timeline`: chapters
// that are not after the end and round to the same millisecond at `rate`
// are in conflict; the list is sorted by output time, then id.
std::vector<ChapterSnapshot> chapter_list(std::span<const ChapterRecord> records, const edl::Timeline& timeline,
                                          SampleRate rate);

// The title to store: the text trimmed of white space at both ends; none for
// an empty title or one holding a NUL, a line or a paragraph break.
std::optional<std::string> checked_title(std::string_view text);

// "Chapter n" for a chapter added at `anchor`: n is one more than the
// current chapters whose output time is not after the new one's.
std::string default_title(std::span<const ChapterSnapshot> current, const ChapterAnchor& anchor,
                          const edl::Timeline& timeline);

}  // namespace dravenil::core
