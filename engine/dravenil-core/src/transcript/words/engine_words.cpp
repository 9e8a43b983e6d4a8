#include "dravenil-core/transcript/words/engine_words.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dravenil::core::transcript::words {
namespace {

// Seconds to frames, rounded half away from zero; negative values give 0 and
// values past the range the largest count.
std::uint64_t word_frames(double seconds, SampleRate rate) {
  const double frames = std::round(seconds * static_cast<double>(rate.value));
  if (!(frames > 0.0)) return 0;
  if (frames >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frames);
}

std::uint32_t list_position(std::size_t i) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(i, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::optional<WordListCode> check_text(std::string_view text) {
  if (core::text::trim_white_space(text).empty()) return WordListCode::empty_text;
  // U+0080..U+009F are the only characters encoded as 0xC2 followed by
  // 0x80..0x9F; 0xC2 is never a continuation byte.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return WordListCode::control_character;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return WordListCode::control_character;
    }
  }
  return std::nullopt;
}

std::variant<std::pair<Frames, Frames>, WordListCode> check_word(const EngineWord& word, SampleRate rate,
                                                                 Frames limit) {
  if (!std::isfinite(word.start) || !std::isfinite(word.end)) return WordListCode::non_finite_time;
  if (word.start < 0.0 || word.end < 0.0) return WordListCode::negative_time;
  if (word.end < word.start) return WordListCode::inverted_time;
  const std::uint64_t s = word_frames(word.start, rate);
  const std::uint64_t e = word_frames(word.end, rate);
  if (!(s < limit.value && e <= limit.value)) return WordListCode::past_track_end;
  if (const auto refused = check_text(word.text)) return *refused;
  return std::pair{Frames{s}, Frames{std::max(e, sat_add(s, 1))}};
}

std::optional<Confidence> stored_confidence(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  return Confidence::make(std::clamp(value, 0.0F, 1.0F));
}

namespace {

struct Kept {
  Word word;
  bool keep = true;
};

Word stored_word(const EngineWord& word, Frames start, Frames end) {
  Word stored;
  stored.text = word.text;
  stored.start = start;
  stored.end = end;
  if (word.confidence) stored.confidence = stored_confidence(*word.confidence);
  return stored;
}

// Sorts stably by start, lets no word run into the next one's start (each
// keeps at least one frame) and keeps the flagged words, in that order.
std::vector<Word> ordered(std::vector<Kept> words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const Kept& a, const Kept& b) { return a.word.start < b.word.start; });
  for (std::size_t i = words.size(); i-- > 1;) {
    Word& word = words[i - 1].word;
    const Frames next = words[i].word.start;
    word.end = std::min(word.end, std::max(next, word.start.saturating_add(Frames{1})));
  }
  std::vector<Word> out;
  out.reserve(words.size());
  for (Kept& kept : words) {
    if (kept.keep) out.push_back(std::move(kept.word));
  }
  return out;
}

bool kept_at(const std::vector<bool>& keep, std::size_t i) { return i >= keep.size() || keep[i]; }

}  // namespace

Result<std::vector<Word>> words_from_engine(std::span<const EngineWord> words, SampleRate rate, Frames limit) {
  return words_from_engine_retaining(words, rate, limit);
}

Result<std::vector<Word>> words_from_engine_retaining(std::span<const EngineWord> words, SampleRate rate, Frames limit,
                                                      const std::vector<bool>& keep) {
  std::vector<Kept> checked;
  checked.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto range = check_word(words[i], rate, limit);
    if (const auto* code = std::get_if<WordListCode>(&range))
      return std::unexpected(EngineError::InvalidWordList{list_position(i), *code});
    const auto [start, end] = std::get<std::pair<Frames, Frames>>(range);
    checked.push_back(Kept{stored_word(words[i], start, end), kept_at(keep, i)});
  }
  return ordered(std::move(checked));
}

Result<std::vector<Word>> words_from_source_frames(std::span<const FramedWord> words, Frames limit,
                                                   const std::vector<bool>& keep) {
  std::vector<Kept> checked;
  checked.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const FramedWord& framed = words[i];
    if (framed.start >= framed.end || framed.end > limit)
      return std::unexpected(EngineError::InvalidWordList{list_position(i), WordListCode::past_track_end});
    if (const auto refused = check_text(framed.word.text))
      return std::unexpected(EngineError::InvalidWordList{list_position(i), *refused});
    checked.push_back(Kept{stored_word(framed.word, framed.start, framed.end), kept_at(keep, i)});
  }
  return ordered(std::move(checked));
}

}  // namespace dravenil::core::transcript::words
