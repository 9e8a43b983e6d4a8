#pragma once

// How subtitle lines are measured and cut, and which direction mark a line of
// right-to-left speech needs. A base character with the combining marks that
// follow it is read as one: widths count it once and a split never separates
// a mark from its base.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dravenil::core::text {

namespace reading {

// The text cut before every character that is not a combining mark (the first
// character excepted), in order; none for the empty text. Marks at the very
// start stay in the first cluster.
std::vector<std::string_view> read_clusters(std::string_view text);

// The characters of the text that are not combining marks.
std::uint64_t width(std::string_view text);

}  // namespace reading

namespace bidi {

// The mark to put before a line of a cue, or nothing. A line of a
// right-to-left track whose first letter is not right-to-left (a Latin name,
// digits, punctuation only) gets U+200F so that it still reads from the
// right; a line already marked (U+200F or U+061C before its first letter)
// gets nothing, one that opens with U+200E gets U+200F.
std::optional<char32_t> line_mark(bool right_to_left, std::string_view line);

}  // namespace bidi
}  // namespace dravenil::core::text
