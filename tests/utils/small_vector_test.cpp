#include "utils/small_vector.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace utils {
namespace {

std::vector<int> items(const SmallVector<int, 2>& v) { return {v.begin(), v.end()}; }

// In place up to two values, on the heap beyond; copies and moves keep the
// values whichever side they are on, and leave the source usable.
TEST(SmallVector, KeepsItsValuesInPlaceAndOnTheHeap) {
  for (int count : {0, 1, 2, 3, 9}) {
    SmallVector<int, 2> v;
    std::vector<int> want;
    for (int i = 0; i < count; ++i) {
      v.push_back(i * 10);
      want.push_back(i * 10);
    }
    EXPECT_EQ(items(v), want) << count;
    SmallVector<int, 2> copy(v);
    EXPECT_EQ(items(copy), want) << count;
    SmallVector<int, 2> assigned;
    assigned.push_back(7);
    assigned.push_back(8);
    assigned.push_back(9);
    assigned = copy;
    EXPECT_EQ(items(assigned), want) << count;
    SmallVector<int, 2> moved(std::move(copy));
    EXPECT_EQ(items(moved), want) << count;
    EXPECT_TRUE(copy.empty()) << count;  // NOLINT(bugprone-use-after-move): a moved-from vector is empty
    copy.push_back(1);
    EXPECT_EQ(items(copy), std::vector<int>{1}) << count;
    moved = std::move(assigned);
    EXPECT_EQ(items(moved), want) << count;
    EXPECT_TRUE(moved == v) << count;
  }
}

TEST(SmallVector, EraseKeepsTheOrder) {
  SmallVector<int, 2> v;
  for (int i : {1, 2, 3, 4}) v.push_back(i);
  v.erase(v.begin() + 1);
  EXPECT_EQ(items(v), (std::vector<int>{1, 3, 4}));
  v.erase(v.end() - 1);
  v.erase(v.begin());
  EXPECT_EQ(items(v), std::vector<int>{3});
  EXPECT_EQ(v.back(), 3);
}

}  // namespace
}  // namespace utils
