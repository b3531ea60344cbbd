// Two texts mean the same when a reader gets the same from them, whatever
// their layout and quoting.
#include "yaml/compare.h"

#include <gtest/gtest.h>

#include "yaml/reader.h"

namespace yaml {
namespace {

// Equal values are not enough: 0x16 is 22 in hexadecimal, yet that pair must differ, as must the
// same keys in another order. An alias counts by the anchor it names, so *x and *y differ though
// both anchors hold a.
TEST(SameMeaning, LayoutAndQuotingDoNotCountTypesAndPlacesDo) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"a: 1\nb: [x, y]\n", "{a: 1, b: [x, \"y\"]}", true},
      {"a: |\n  text\n", "a: \"text\\n\"", true},
      {"a: !!binary YWJj\n", "a: abc\n", true},
      {"a: !!str 22\n", "a: '22'\n", true},
      {"a: '22'\n", "a: 22\n", false},
      {"a: 0x16\n", "a: 22\n", false},
      {"a:\n", "a: ''\n", false},
      {"a: !x v\n", "a: !y v\n", false},
      {"a: !x v\n", "a: v\n", false},
      {"a: {b: 1}\nc: ~\n", "a: ~\nc: {b: 1}\n", false},
      {"a: 1\nb: 2\n", "b: 2\na: 1\n", false},
      {"[a, b]", "[a, b, c]", false},
      {"- &x a\n- &y a\n- *x\n", "- &x a\n- &y a\n- *y\n", false},
      {"- &x a\n- *x\n", "- &x a\n- a\n", false},
      {"!!set {a: ~}", "{a: ~}", false},
  };
  for (const Case& c : cases) {
    auto a = Parse(c.a);
    auto b = Parse(c.b);
    // A failed parse has no root to read, so the test ends here.
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    EXPECT_EQ(SameMeaning((*a)->root, (*b)->root), c.same) << c.a << " / " << c.b;
    // The answer must not depend on argument order; [a, b] is a prefix of [a, b, c] in one
    // direction only.
    EXPECT_EQ(SameMeaning((*b)->root, (*a)->root), c.same) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace yaml
