#include "utils/line_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each expected text is the unified diff of the pair with three lines of
// context; where several shortest edits exist, one of them.
TEST(UnifiedDiff, PrintsWhatDiffPrints) {
  struct Case {
    const char* what;
    std::string before, after, hunks;
  } cases[] = {
      {"equal texts", "a\nb\n", "a\nb\n", ""},
      {"two changes far apart: two hunks of three lines of context",
       "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\n", "a\nB\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\n",
       "@@ -1,5 +1,5 @@\n a\n-b\n+B\n c\n d\n e\n@@ -11,3 +11,4 @@\n k\n l\n m\n+n\n"},
      {"a last line without a line break", "x\ny", "x\nz",
       "@@ -1,2 +1,2 @@\n x\n-y\n\\ No newline at end of file\n+z\n\\ No newline at end of file\n"},
      {"an empty file filled", "", "p\nq\n", "@@ -0,0 +1,2 @@\n+p\n+q\n"},
      {"a shortest edit among repeated lines (diff adds the last c after the other)", "a\nb\nc\na\nb\nc\n",
       "c\nb\na\nb\nc\nc\n", "@@ -1,6 +1,6 @@\n-a\n-b\n c\n+b\n a\n b\n+c\n c\n"},
      {"a hunk of one line is counted without ,1", "a\nb\n", "b\n", "@@ -1,2 +1 @@\n-a\n b\n"},
  };
  for (const Case& c : cases) {
    const std::string want = c.hunks.empty() ? "" : "--- a/f\n+++ b/f\n" + c.hunks;
    EXPECT_EQ(utils::UnifiedDiff("f", c.before, c.after), want) << c.what;
  }
}

// Lines added all through a large file: found in space linear in the lines
// (the quadratic table would not fit), each added line once.
TEST(UnifiedDiff, LargeFilesWithManyInsertions) {
  std::string before, after;
  for (int i = 0; i < 20000; ++i) {
    before += "line " + std::to_string(i) + "\n";
    after += "line " + std::to_string(i) + "\n";
    if (i % 2 == 0) after += "new " + std::to_string(i) + "\n";
  }
  const std::string diff = utils::UnifiedDiff("f", before, after);
  size_t added = 0, removed = 0;
  for (size_t at = diff.find("\n+new "); at != std::string::npos; at = diff.find("\n+new ", at + 1)) ++added;
  for (size_t at = diff.find("\n-"); at != std::string::npos; at = diff.find("\n-", at + 1)) ++removed;
  EXPECT_EQ(added, 10000U);
  EXPECT_EQ(removed, 0U);
}

}  // namespace
