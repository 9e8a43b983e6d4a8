#include "dravenil-core/transcript/alignment/validity_basis.h"

#include <cstddef>

namespace dravenil::core::transcript::alignment {

const TokenRef::Engine* engine_word(const Token& token) {
  const TokenRef* ref = token.ref.as_token();
  return ref ? ref->as_engine() : nullptr;
}

namespace validity {

std::unordered_map<TokenRef, ValidityBasis> basis(std::span<const Token> tokens) {
  // Each track's previous engine word, to link with the next one found.
  std::unordered_map<TrackId, TokenRef> last_of_track;
  std::unordered_map<TokenRef, ValidityBasis> out;
  out.reserve(tokens.size());
  for (const Token& token : tokens) {
    const TokenRef::Engine* word = engine_word(token);
    if (!word || !token.track) continue;
    const TokenRef key{*word};
    ValidityBasis current{BasisWord{key, token.word_count}, std::nullopt, std::nullopt};
    if (auto last = last_of_track.find(*token.track); last != last_of_track.end()) {
      ValidityBasis& before = out.at(last->second);
      before.next = current.own;
      current.prev = before.own;
      last->second = key;
    } else {
      last_of_track.emplace(*token.track, key);
    }
    out.insert_or_assign(key, current);
  }
  return out;
}

std::vector<BasisSignatureRow> basis_signature(view::TokenRange tokens) {
  std::vector<BasisSignatureRow> out;
  tokens.each([&](const Token& token) {
    const TokenRef::Engine* word = engine_word(token);
    if (!word || !token.track) return;
    out.push_back({TokenRef{*word}, *token.track, token.word_count, token.start, token.end});
  });
  return out;
}

}  // namespace validity
}  // namespace dravenil::core::transcript::alignment
