#include "dravenil-core/transcript/view/token_list.h"

#include <algorithm>
#include <iterator>

namespace dravenil::core::transcript::view {

TokenList::TokenList(std::vector<Token> tokens) : size_(tokens.size()) {
  chunks_.reserve((tokens.size() + chunk_size - 1) / chunk_size);
  for (std::size_t at = 0; at < tokens.size(); at += chunk_size) {
    const std::size_t end = std::min(tokens.size(), at + chunk_size);
    chunks_.push_back(std::make_shared<const std::vector<Token>>(
        std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(at)),
        std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(end))));
  }
}

TokenList TokenList::with_places(std::span<const std::size_t> places, std::span<const Token> from) const {
  TokenList next = *this;
  for (std::size_t i = 0; i < places.size();) {
    const std::size_t chunk = places[i] / chunk_size;
    auto copy = std::make_shared<std::vector<Token>>(*chunks_[chunk]);
    for (; i < places.size() && places[i] / chunk_size == chunk; ++i) (*copy)[places[i] % chunk_size] = from[places[i]];
    next.chunks_[chunk] = std::move(copy);
  }
  return next;
}

std::vector<Token> TokenList::to_vector() const {
  std::vector<Token> out;
  out.reserve(size_);
  for (const auto& chunk : chunks_) out.insert(out.end(), chunk->begin(), chunk->end());
  return out;
}

bool operator==(const TokenList& a, const TokenList& b) {
  if (a.size_ != b.size_) return false;
  for (std::size_t c = 0; c < a.chunks_.size(); ++c) {
    if (a.chunks_[c] != b.chunks_[c] && *a.chunks_[c] != *b.chunks_[c]) return false;
  }
  return true;
}

bool operator==(const TokenList& a, std::span<const Token> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace dravenil::core::transcript::view
