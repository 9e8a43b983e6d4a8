#include "dravenil-core/transcript/find/find.h"

#include "dravenil-core/transcript/find/fold.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <climits>

namespace dravenil::core::transcript::find {
namespace {

// The folded text of one paragraph with the source of every character.
struct Paragraph {
  std::u32string text;
  std::vector<Source> sources;

  // A space only between characters, never two in a row.
  void push(char32_t c, Source source) {
    if (c == U' ' && (text.empty() || text.back() == U' ')) return;
    text.push_back(c);
    sources.push_back(source);
  }

  // The folding of one source character, every folded character carrying its
  // source.
  void fill(char32_t c, Source source, bool ignore_case) {
    folded_.clear();
    fold::fold_char(c, ignore_case, folded_);
    for (const char32_t f : folded_) push(f, source);
  }

  void clear() {
    text.clear();
    sources.clear();
  }

 private:
  std::u32string folded_;
};

bool is_joiner(char32_t c) {
  return c == 0x27 || c == 0x2D || c == 0x2010 || c == 0x2011 || c == 0x2013 || c == 0x2014 || c == 0x2018 ||
         c == 0x2019;
}

// Past any punctuation that is not a joiner, the neighbour of a whole word is
// a space, a joiner or the edge of the paragraph.
bool whole_word_edge(const std::u32string& text, std::size_t start, std::size_t end) {
  std::size_t left = start;
  while (left > 0 && lexicon::is_punctuation(text[left - 1]) && !is_joiner(text[left - 1])) --left;
  if (left > 0 && text[left - 1] != U' ' && !is_joiner(text[left - 1])) return false;
  std::size_t right = end;
  while (right < text.size() && lexicon::is_punctuation(text[right]) && !is_joiner(text[right])) ++right;
  return right == text.size() || text[right] == U' ' || is_joiner(text[right]);
}

void search(const Paragraph& paragraph, const std::u32string& query, bool whole_words, Walk& walk) {
  const std::u32string& text = paragraph.text;
  const auto& sources = paragraph.sources;
  if (text.size() < query.size()) return;
  for (std::size_t i = 0; i + query.size() <= text.size();) {
    const std::size_t end = i + query.size();
    const bool equal = std::equal(query.begin(), query.end(), text.begin() + static_cast<std::ptrdiff_t>(i));
    const bool splits =
        (i > 0 && sources[i - 1] == sources[i]) || (end < text.size() && sources[end] == sources[end - 1]);
    if (equal && !splits && (!whole_words || whole_word_edge(text, i, end))) {
      walk.add(sources, i, end);
      i = end;
    } else {
      ++i;
    }
  }
}

// Whether the paragraph [first, last) is searched under the speaker filter.
bool speaker_matches(std::span<const FindWord> words, std::size_t first, std::size_t last,
                     const std::optional<ParticipantId>& speaker) {
  if (!speaker) return true;
  for (std::size_t i = first; i < last; ++i) {
    if (words[i].participant) return *words[i].participant == *speaker;
  }
  return false;
}

}  // namespace

FindWord FindWord::of(const Token& token) {
  return FindWord{std::string(token.own_text()), token.kind, token.speaker.participant, token.cut.has_value(),
                  token.paragraph_break};
}

FindResult find(std::span<const FindWord> words, std::string_view query, const FindOptions& options, WordSpan span,
                std::optional<FindCursor> from) {
  std::vector<std::string> texts;
  texts.reserve(words.size());
  for (const FindWord& word : words) texts.push_back(word.text);
  Walk walk(texts, span, from);

  const std::u32string folded_query = fold::fold_query(query, options.ignore_case);
  if (!folded_query.empty()) {
    Paragraph paragraph;
    for (std::size_t first = 0; first < words.size();) {
      std::size_t last = first + 1;
      while (last < words.size() && !words[last].paragraph_start) ++last;
      if (speaker_matches(words, first, last, options.speaker)) {
        paragraph.clear();
        for (std::size_t w = first; w < last; ++w) {
          const FindWord& word = words[w];
          const bool gives_text = (word.kind == TokenKind::word || word.kind == TokenKind::filler) && !word.cut;
          if (!gives_text) continue;
          const auto position = static_cast<std::uint32_t>(std::min<std::size_t>(w, UINT32_MAX));
          paragraph.push(U' ', Source{position, 0, 0});
          const std::string& text = word.text;
          const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
          for (std::int32_t i = 0; i < length;) {
            const std::int32_t start = i;
            UChar32 c = 0;
            U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, length, c);
            if (c < 0) c = 0xFFFD;
            paragraph.fill(static_cast<char32_t>(c),
                           Source{position, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i)},
                           options.ignore_case);
          }
        }
        search(paragraph, folded_query, options.whole_words, walk);
      }
      first = last;
    }
  }

  FindResult result{walk.count(), walk.matches(), std::nullopt};
  if (walk.nearest()) {
    result.nearest = walk.widen(*walk.nearest());
  } else if (from && walk.count() > 0) {
    // Nothing on the cursor's side: wrap to the first (forwards) or the last
    // (backwards) match of all.
    const auto& wrapped = from->direction == FindDirection::AtOrAfter ? walk.first() : walk.last();
    if (wrapped) result.nearest = walk.widen(*wrapped);
  }
  return result;
}

}  // namespace dravenil::core::transcript::find
