#include "dravenil-core/transcript/find/walk.h"

#include "dravenil-core/text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>

namespace dravenil::core::transcript::find {
namespace {

// One character break iterator per thread: making one costs far more than a
// lookup, and the finder asks for every match.
icu::BreakIterator* clusters_over(std::string_view text, UText*& utext) {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  if (!iterator) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(std::min<std::size_t>(text.size(), INT32_MAX)),
                         &status);
  if (U_FAILURE(status)) return nullptr;
  iterator->setText(utext, status);
  if (U_FAILURE(status)) {
    utext_close(utext);
    utext = nullptr;
    return nullptr;
  }
  return iterator.get();
}

// Runs `step` over a break iterator set on `text`; `fallback` without ICU.
template <class Step>
std::size_t with_clusters(std::string_view text, std::size_t fallback, Step step) {
  UText* utext = nullptr;
  icu::BreakIterator* iterator = clusters_over(text, utext);
  if (iterator == nullptr) return fallback;
  const std::size_t out = step(*iterator);
  utext_close(utext);
  return out;
}

bool on_character_boundary(std::string_view text, std::size_t offset) {
  if (offset > text.size()) return false;
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

std::uint32_t utf16_offset(std::string_view text, std::size_t offset) {
  if (!on_character_boundary(text, offset)) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(text::utf16_length(text.substr(0, offset)), std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::size_t cluster_end(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  return with_clusters(text, offset, [&](icu::BreakIterator& clusters) -> std::size_t {
    const auto at = static_cast<int32_t>(offset);
    if (clusters.isBoundary(at)) return offset;
    const int32_t next = clusters.following(at);
    return next == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(next);
  });
}

std::size_t cluster_start(std::string_view text, std::size_t offset) {
  if (offset == 0) return 0;
  if (offset >= text.size()) return offset;
  return with_clusters(text, offset, [&](icu::BreakIterator& clusters) -> std::size_t {
    const auto at = static_cast<int32_t>(offset);
    if (clusters.isBoundary(at)) return offset;
    const int32_t before = clusters.preceding(at);
    return before == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(before);
  });
}

std::string_view Walk::text(std::uint64_t word) const {
  return word < words_.size() ? std::string_view(words_[word]) : std::string_view{};
}

FoundMatch Walk::widen(const Hit& hit) const {
  const std::string_view first = text(hit.first_word);
  const std::string_view last = text(hit.last_word);
  const std::size_t start = cluster_start(first, hit.start);
  const std::size_t end = cluster_end(last, hit.end);
  return {hit.ordinal, {hit.first_word, utf16_offset(first, start)}, {hit.last_word, utf16_offset(last, end)}};
}

void Walk::add(std::span<const Source> sources, std::size_t a, std::size_t b) {
  if (b <= a || b > sources.size()) return;
  const Source& from = sources[a];
  const Source& to = sources[b - 1];
  if (previous_end_ && previous_end_->first == from.word) {
    const std::string_view word = text(from.word);
    if (cluster_start(word, from.start) < cluster_end(word, previous_end_->second)) return;
  }
  previous_end_ = {to.word, to.end};

  ++count_;
  const Hit hit{from.word, from.start, to.word, to.end, count_};
  if (!first_) first_ = hit;
  last_ = hit;

  const bool shown = hit.first_word < span_.hi && hit.last_word >= span_.lo;
  std::optional<FoundMatch> widened;
  if (shown) {
    widened = widen(hit);
    matches_.push_back(*widened);
  }
  if (!from_) return;
  if (!widened) widened = widen(hit);
  const bool at_or_after =
      hit.first_word > from_->word || (hit.first_word == from_->word && widened->first.offset >= from_->offset);
  if (from_->direction == FindDirection::AtOrAfter) {
    if (!nearest_ && at_or_after) nearest_ = hit;
  } else if (!at_or_after) {
    nearest_ = hit;
  }
}

}  // namespace dravenil::core::transcript::find
