#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dravenil-core/transcript/view/token_list.h"
#include "frame_values.h"

namespace dravenil::core {

using namespace transcript::view;
namespace {

// n words of ten frames each, one after the other.
std::vector<Token> words(std::size_t n) {
  std::vector<Token> tokens(n);
  for (std::size_t i = 0; i < n; ++i) {
    tokens[i].ref = TokenRef::engine(TranscriptId{}, static_cast<std::uint32_t>(i));
    tokens[i].text = "w" + std::to_string(i);
    tokens[i].display_text = tokens[i].text;
    tokens[i].start = testing::frames(10 * i);
    tokens[i].end = testing::frames(10 * i + 10);
  }
  return tokens;
}

TEST(TokenList, ReadsAsTheListItWasMadeFrom) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, TokenList::chunk_size, 2 * TokenList::chunk_size + 3}) {
    const std::vector<Token> tokens = words(n);
    const TokenList list(tokens);
    ASSERT_EQ(list.size(), n);
    EXPECT_TRUE(list == std::span<const Token>(tokens)) << n;
    EXPECT_EQ(list.to_vector(), tokens) << n;
    EXPECT_TRUE(std::ranges::equal(list, tokens)) << n;
    if (n == 0) continue;
    EXPECT_EQ(list.back().text, tokens.back().text);
    // Random access, as the page search uses it.
    const auto at = std::ranges::partition_point(list, [&](const Token& t) { return t.start.value < 10 * (n / 2); });
    EXPECT_EQ(at.index(), n / 2);
  }
}

TEST(TokenList, PlacesCopyOnlyTheirChunksAndLeaveTheOldListAsItWas) {
  const std::size_t n = 3 * TokenList::chunk_size;
  const std::vector<Token> tokens = words(n);
  const TokenList list(tokens);

  std::vector<Token> edited = tokens;
  const std::vector<std::size_t> places{0, TokenList::chunk_size - 1, 2 * TokenList::chunk_size + 7};
  for (const std::size_t p : places) edited[p].cut = CutId::make();
  const TokenList next = list.with_places(places, edited);

  EXPECT_EQ(next.to_vector(), edited);
  EXPECT_EQ(list.to_vector(), tokens);
  EXPECT_FALSE(next == list);
  // The middle chunk holds no place: both lists read the same tokens there.
  EXPECT_EQ(&next[TokenList::chunk_size + 5], &list[TokenList::chunk_size + 5]);
  EXPECT_NE(&next[1], &list[1]);
  EXPECT_TRUE(list.with_places({}, edited) == list);
}

TEST(TokenRange, WalksEitherKindOfList) {
  const std::vector<Token> tokens = words(TokenList::chunk_size + 9);
  const TokenList list(tokens);
  for (const TokenRange range : {TokenRange(tokens), TokenRange(list)}) {
    std::vector<std::string> seen;
    range.each([&](const Token& token) { seen.push_back(token.text); });
    ASSERT_EQ(seen.size(), tokens.size());
    EXPECT_EQ(range.size(), tokens.size());
    EXPECT_EQ(seen.front(), "w0");
    EXPECT_EQ(seen.back(), tokens.back().text);
  }
}

}  // namespace
}  // namespace dravenil::core
