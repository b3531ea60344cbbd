// Trimming of completion candidates: Unicode's white space at both ends,
// whatever stands inside.
#include "cli/text.h"

#include <gtest/gtest.h>

namespace {

TEST(TrimSpaceTest, CutsUnicodeSpaceAtBothEndsOnly) {
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"role", "role"},
      {" \t role\tdescription \r\n", "role\tdescription"},
      {"", ""},
      {" \n\v\f ", ""},
      {"\u00a0role\u3000", "role"},           // no-break and ideographic space
      {" \u2028 a b \u0085", "a b"},          // line separator, next line
      {"\u00a0 \u2029", ""},                  // nothing but spaces
      {"сервер-1 ", "сервер-1"},              // letters outside ASCII stay
      {" \xff role \xfe", "\xff role \xfe"},  // bytes that are not UTF-8 are not space
      {"a\u00a0", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::TrimSpace(c.text), c.want) << c.text;
}

}  // namespace
