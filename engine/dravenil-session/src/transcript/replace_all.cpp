#include "transcript/replace_all.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dravenil-core/transcript/find/find.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/try.h"
#include "dravenil-session/transcript/find_commands.h"
#include "session/open.h"
#include "transcript/word_text.h"

namespace dravenil::session::transcript::replace_all {
namespace {

namespace find = core::transcript::find;

// The byte offset of UTF-16 offset `utf16` in well-formed `text`, when it
// falls between two characters.
std::optional<std::size_t> byte_offset(std::string_view text, std::uint32_t utf16) {
  std::size_t byte = 0;
  std::uint64_t units = 0;
  while (units < utf16 && byte < text.size()) {
    const auto lead = static_cast<unsigned char>(text[byte]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += length == 4 ? 2 : 1;
    byte += length;
  }
  if (units != utf16 || byte > text.size()) return std::nullopt;
  return byte;
}

// The word's own text with every match spliced out for the replacement.
core::Result<std::string> spliced(std::string_view own, const std::vector<find::FoundMatch>& matches,
                                  std::string_view replacement) {
  std::string out;
  std::size_t previous = 0;
  for (const find::FoundMatch& match : matches) {
    const auto start = byte_offset(own, match.first.offset);
    const auto end = byte_offset(own, match.last.offset);
    if (!start || !end || *start < previous || *end < *start) {
      return std::unexpected(core::EngineError::InvalidRange{});
    }
    out.append(own.substr(previous, *start - previous));
    out.append(replacement);
    previous = *end;
  }
  out.append(own.substr(previous));
  return out;
}

}  // namespace

core::Result<void> require_revision(core::Revision current, core::Revision expected) {
  if (expected > current) return std::unexpected(core::EngineError::InvalidRange{});
  if (expected < current) return std::unexpected(core::EngineError::StaleToken{});
  return {};
}

core::Result<std::vector<core::NewEdit>> corrections(const Open& state, const ReplaceAllCommand& command) {
  const std::string replacement = DRAVENIL_TRY(text::normalise(command.replacement));
  const auto& index = *state.transcripts.published;
  DRAVENIL_TRY(require_revision(index.revision(), command.expected_revision));

  const auto& tokens = index.tokens();
  std::vector<find::FindWord> words;
  words.reserve(tokens.size());
  for (const core::Token& token : tokens) words.push_back(find::FindWord::of(token));
  const find::FindResult found = find::find(words, command.query, command.options, {0, words.size()}, std::nullopt);

  // Matches within one word, grouped by word in ascending order.
  std::map<std::uint64_t, std::vector<find::FoundMatch>> by_word;
  for (const find::FoundMatch& match : found.matches) {
    if (match.first.word == match.last.word) by_word[match.first.word].push_back(match);
  }

  std::vector<core::NewEdit> edits;
  for (const auto& [position, matches] : by_word) {
    const core::Token& token = tokens[position];
    const std::string_view own = token.own_text();
    const std::string changed = DRAVENIL_TRY(spliced(own, matches, replacement));
    std::string normalised = DRAVENIL_TRY(text::normalise(changed));
    if (normalised == own) continue;
    const auto* ref = token.ref.as_token();
    if (!ref || !token.track) return std::unexpected(core::EngineError::UnknownToken{});
    // As for a single correction: the word is found again by its uncorrected
    // text, an inserted one by its edit.
    std::optional<core::EditId> target;
    if (const auto* inserted = ref->as_inserted()) target = inserted->edit_id;
    edits.push_back(core::NewEdit{core::EditPayload(core::CorrectPayload{{},
                                                                         *token.track,
                                                                         token.start,
                                                                         token.end,
                                                                         core::transcript::lexicon::lexical(token.text),
                                                                         std::move(normalised),
                                                                         target})});
  }
  return edits;
}

}  // namespace dravenil::session::transcript::replace_all
