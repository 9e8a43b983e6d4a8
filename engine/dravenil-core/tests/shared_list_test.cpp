#include "dravenil-core/shared_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {
namespace {

TEST(SharedList, AnEditNeverReachesACopyTakenBefore) {
  SharedList<int> first(std::vector<int>{1, 2, 3});
  const SharedList<int> copy = first;
  for (int& v : first.edit()) v *= 10;
  EXPECT_EQ(copy, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(first, (std::vector<int>{10, 20, 30}));

  // Alone again, the list is edited in place.
  const int* before = first.view().data();
  first.edit()[0] = 7;
  EXPECT_EQ(first.view().data(), before);
  EXPECT_EQ(first[0], 7);
}

TEST(SharedList, EqualityComparesItemsNotStorage) {
  EXPECT_EQ(SharedList<int>(), SharedList<int>(std::vector<int>{}));
  EXPECT_EQ((SharedList<int>{4, 5}), (SharedList<int>{4, 5}));
  EXPECT_NE((SharedList<int>{4, 5}), (SharedList<int>{4}));
  EXPECT_TRUE(SharedList<int>().edit().empty());
}

}  // namespace
}  // namespace dravenil::core
