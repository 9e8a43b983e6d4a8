#include "transcript/carry.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/transcript/membership/membership.h"

namespace dravenil::session::transcript::carry {

namespace {

using core::FrameSpan;
using core::TokenRef;
using core::ViewRef;
using core::Word;
namespace lexicon = core::transcript::lexicon;

// The shorter of the two ranges is less than twice their overlap.
bool overlaps_enough(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  const std::uint64_t first = b > a ? b - a : 0;
  const std::uint64_t second = d > c ? d - c : 0;
  const std::uint64_t lo = std::max(a, c);
  const std::uint64_t hi = std::min(b, d);
  const std::uint64_t overlap = hi > lo ? hi - lo : 0;
  return std::min(first, second) < 2 * overlap;
}

// The new words that match `old`, by index: from the first new word ending
// after the old one starts, up to the first starting at or after its end.
std::vector<std::size_t> matches_of(const Word& old, const std::vector<Word>& next) {
  std::vector<std::size_t> found;
  const auto begin = std::partition_point(next.begin(), next.end(),
                                          [&](const Word& word) { return word.end.value <= old.start.value; });
  const std::string form = lexicon::lexical(old.text);
  for (auto it = begin; it != next.end() && it->start.value < old.end.value; ++it) {
    if (!overlaps_enough(it->start.value, it->end.value, old.start.value, old.end.value)) continue;
    if (lexicon::is_punctuation_only(it->text)) continue;
    if (lexicon::lexical(it->text) != form) continue;
    found.push_back(static_cast<std::size_t>(it - next.begin()));
  }
  return found;
}

// The old word an engine reference names, when it is one of `old`'s.
const Word* old_word(const ViewRef& ref, const core::StoredTranscript& old) {
  const TokenRef* token = ref.as_token();
  const TokenRef::Engine* engine = token ? token->as_engine() : nullptr;
  if (!engine || engine->transcript_id != old.id || engine->index >= old.words.size()) return nullptr;
  return &old.words[engine->index];
}

const TokenRef::Engine* engine_of(const ViewRef& ref) {
  const TokenRef* token = ref.as_token();
  return token ? token->as_engine() : nullptr;
}

std::uint32_t index_of(std::size_t index) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(index, std::numeric_limits<std::uint32_t>::max()));
}

using RunMatches = std::vector<std::pair<std::size_t, FrameSpan>>;

RunMatches run_matches(const CutSource& source, const core::StoredTranscript& old, const core::StoredTranscript& next) {
  RunMatches run;
  const std::size_t n = std::min(source.refs.size(), source.ranges.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Word* word = old_word(source.refs[i], old);
    if (!word) continue;
    for (std::size_t match : matches_of(*word, next.words)) {
      const bool listed = std::ranges::any_of(run, [&](const auto& entry) { return entry.first == match; });
      if (!listed) run.emplace_back(match, source.ranges[i]);
    }
  }
  return run;
}

}  // namespace

std::vector<std::string> resolving_texts(const CutSource& source, const std::unordered_set<core::TranscriptId>& live,
                                         const core::TranscriptId& replaced) {
  const auto is_live = [&](const ViewRef& ref) {
    const auto* engine = engine_of(ref);
    return !engine || live.contains(engine->transcript_id);
  };
  std::vector<const ViewRef*> paired;
  if (source.texts.size() == source.refs.size()) {
    for (const ViewRef& ref : source.refs) paired.push_back(&ref);
  } else {
    for (const ViewRef& ref : source.refs) {
      if (is_live(ref)) paired.push_back(&ref);
    }
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < std::min(paired.size(), source.texts.size()); ++i) {
    const auto* engine = engine_of(*paired[i]);
    if (!engine || (live.contains(engine->transcript_id) && engine->transcript_id != replaced)) {
      kept.push_back(source.texts[i]);
    }
  }
  return kept;
}

std::vector<CarriedSource> carry_forward(std::span<const CutSource> sources, const core::StoredTranscript* old,
                                         const core::StoredTranscript& next,
                                         const std::unordered_set<core::TranscriptId>& live) {
  std::vector<CarriedSource> carried;
  carried.reserve(sources.size());
  if (!old) {
    for (const CutSource& source : sources) carried.push_back({source, false});
    return carried;
  }
  // A run's matches come from the first of its sources met; the others of the
  // run share them.
  std::map<core::CutId, RunMatches> runs;
  for (const CutSource& source : sources) {
    if (!runs.contains(source.run_id)) runs.emplace(source.run_id, run_matches(source, *old, next));
  }
  for (const CutSource& source : sources) {
    const RunMatches& run = runs.at(source.run_id);
    std::vector<std::string> texts = resolving_texts(source, live, old->id);
    if (run.empty() && texts.size() == source.texts.size()) {
      carried.push_back({source, false});
      continue;
    }
    CutSource changed = source;
    changed.texts = std::move(texts);
    for (const auto& [index, range] : run) {
      if (index >= next.words.size()) continue;
      changed.refs.emplace_back(TokenRef::engine(next.id, index_of(index)));
      changed.ranges.push_back(range);
      changed.texts.push_back(next.words[index].text);
    }
    carried.push_back({std::move(changed), true});
  }
  return carried;
}

std::vector<KeptSource> carry_kept(std::span<const KeptSource> kept, const core::StoredTranscript* old,
                                   const core::StoredTranscript& next) {
  std::vector<KeptSource> carried(kept.begin(), kept.end());
  if (!old) return carried;
  for (KeptSource& source : carried) {
    const std::size_t existing = source.tokens.size();
    for (std::size_t i = 0; i < existing; ++i) {
      const core::transcript::RecordedToken item = source.tokens[i];
      const Word* word = old_word(item.ref, *old);
      if (!word) continue;
      for (std::size_t match : matches_of(*word, next.words)) {
        if (match > std::numeric_limits<std::uint32_t>::max()) continue;
        const Word& fresh = next.words[match];
        const auto range = core::transcript::membership::carry_range(word->text, word->start, word->end, item.start,
                                                                     item.end, fresh.text, fresh.start, fresh.end);
        if (!range) continue;
        const ViewRef ref{TokenRef::engine(next.id, static_cast<std::uint32_t>(match))};
        const bool present =
            std::ranges::any_of(source.tokens, [&](const core::transcript::RecordedToken& t) { return t.ref == ref; });
        if (!present) source.tokens.push_back({ref, range->from, range->to});
      }
    }
  }
  return carried;
}

}  // namespace dravenil::session::transcript::carry
