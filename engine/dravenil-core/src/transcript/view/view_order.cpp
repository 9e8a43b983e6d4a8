#include "transcript/view/view_order.h"

#include <algorithm>
#include <compare>
#include <cstdint>

namespace dravenil::core::transcript::view {
namespace {

struct ViewOrderKey {
  Frames start;
  std::size_t track_position = 0;
  bool inserted = false;
  std::uint64_t order = 0;

  friend auto operator<=>(const ViewOrderKey&, const ViewOrderKey&) = default;
};

// The word index of a recognised word, the edit id of an inserted one, 0 for
// pauses and sounds: the order number is carried by the token's reference.
std::uint64_t order_number(const Token& token) {
  const TokenRef* ref = token.ref.as_token();
  if (ref == nullptr) return 0;
  if (const auto* engine = ref->as_engine()) return engine->index;
  return ref->as_inserted()->edit_id.value;
}

}  // namespace

std::vector<Token> in_view_order(std::vector<TrackTokens> tracks, std::vector<Token> pauses,
                                 std::vector<Token> sounds) {
  std::size_t total = pauses.size() + sounds.size();
  for (const auto& track : tracks) total += track.recognised.size() + track.inserted.size();

  // Keys in production order, each pointing at its token where it lies;
  // the stable sort moves the small keys and each token is moved once.
  struct Keyed {
    ViewOrderKey key;
    Token* token;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(total);
  const auto add = [&keyed](Token& token, std::size_t track, bool inserted) {
    keyed.push_back({{token.start, track, inserted, order_number(token)}, &token});
  };
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    for (Token& token : tracks[t].recognised) add(token, t, false);
    for (Token& token : tracks[t].inserted) add(token, t, true);
  }
  for (Token& token : pauses) add(token, tracks.size(), false);
  for (Token& token : sounds) add(token, tracks.size(), false);

  std::ranges::stable_sort(keyed, {}, &Keyed::key);

  std::vector<Token> ordered;
  ordered.reserve(keyed.size());
  for (const Keyed& k : keyed) ordered.push_back(std::move(*k.token));
  return ordered;
}

}  // namespace dravenil::core::transcript::view
