#pragma once

// The find walk: the finder feeds it every accepted match of the folded query
// in a paragraph's folded text, in transcript order. It counts the matches,
// passes over one that starts inside the grapheme cluster where the previous
// match ended, remembers the first and the last, chooses the one nearest a
// cursor in a direction, and lists the matches that touch the visible words,
// widened to whole grapheme clusters and given as UTF-16 offsets for the
// user interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravenil::core::transcript::find {

// Where one folded character came from: its word's position in the finder's
// word list and the bytes of the source character in that word's text. A
// space the finder puts between words has its word's position and [0, 0).
struct Source {
  std::uint32_t word = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend constexpr bool operator==(const Source&, const Source&) = default;
};

// A counted match before widening: byte offsets in its words' texts.
struct Hit {
  std::uint64_t first_word = 0;
  std::uint32_t start = 0;
  std::uint64_t last_word = 0;
  std::uint32_t end = 0;
  std::uint32_t ordinal = 0;  // 1 for the first counted match
  friend constexpr bool operator==(const Hit&, const Hit&) = default;
};

// A word position and a UTF-16 offset in that word's text.
struct FindPlace {
  std::uint64_t word = 0;
  std::uint32_t offset = 0;
  friend constexpr bool operator==(const FindPlace&, const FindPlace&) = default;
};

struct FoundMatch {
  std::uint32_t ordinal = 0;
  FindPlace first;
  FindPlace last;
  friend constexpr bool operator==(const FoundMatch&, const FoundMatch&) = default;
};

enum class FindDirection : std::uint8_t { AtOrAfter, Before };

// The cursor: a word position, a UTF-16 offset in its text, a direction.
struct FindCursor {
  std::uint64_t word = 0;
  std::uint32_t offset = 0;
  FindDirection direction = FindDirection::AtOrAfter;
};

// The words whose matches are listed: [lo, hi).
struct WordSpan {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
};

class Walk {
 public:
  // Borrows `words` (each word's text, by position) for its lifetime.
  Walk(std::span<const std::string> words, WordSpan span, std::optional<FindCursor> from)
      : words_(words), span_(span), from_(from) {}

  // Records the match over folded characters [a, b) (b > a, b ≤ the number
  // of sources) of the paragraph whose sources are given.
  void add(std::span<const Source> sources, std::size_t a, std::size_t b);

  // The hit with its ends widened to whole grapheme clusters, as UTF-16
  // offsets.
  FoundMatch widen(const Hit& hit) const;

  const std::vector<FoundMatch>& matches() const { return matches_; }
  std::uint32_t count() const { return count_; }
  const std::optional<Hit>& first() const { return first_; }
  const std::optional<Hit>& last() const { return last_; }
  const std::optional<Hit>& nearest() const { return nearest_; }

 private:
  std::string_view text(std::uint64_t word) const;

  std::vector<FoundMatch> matches_;
  std::uint32_t count_ = 0;
  std::optional<Hit> first_;
  std::optional<Hit> last_;
  std::optional<Hit> nearest_;
  // The word and end byte of the last counted match.
  std::optional<std::pair<std::uint64_t, std::uint32_t>> previous_end_;
  std::span<const std::string> words_;
  WordSpan span_;
  std::optional<FindCursor> from_;
};

// The offset when it is an extended grapheme cluster boundary of `text`,
// else the next boundary after it; the text's length when none follows.
std::size_t cluster_end(std::string_view text, std::size_t offset);

// The start of the cluster holding byte `offset`: the offset when it is a
// boundary, else the boundary before it (0 when none).
std::size_t cluster_start(std::string_view text, std::size_t offset);

}  // namespace dravenil::core::transcript::find
