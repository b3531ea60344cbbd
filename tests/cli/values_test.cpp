// Accepted spellings of unsigned and boolean flag values.
#include "cli/values.h"

#include <gtest/gtest.h>

namespace {

struct UintCase {
  const char* text;
  uint64_t max;
  uint64_t value;      // when reason is empty
  const char* reason;  // "" for success, else the end of the message
};

TEST(ParseUnsignedTest, PrefixesUnderscoresAndRanges) {
  const UintCase cases[] = {
      {"0", 255, 0, ""},
      {"00", 255, 0, ""},
      {"255", 255, 255, ""},
      {"0x3", 255, 3, ""},
      {"0XfF", 255, 255, ""},
      {"0x_f", 255, 15, ""},
      {"0o17", 255, 15, ""},
      {"0O7", 255, 7, ""},
      {"017", 255, 15, ""},
      {"0_7", 255, 7, ""},
      {"0b101", 255, 5, ""},
      {"0B1_1", 255, 3, ""},
      {"1_0", 255, 10, ""},
      {"65535", 65535, 65535, ""},
      {"0xFFFF", 65535, 65535, ""},
      {"1_000", 65535, 1000, ""},
      {"0x8AE", 65535, 2222, ""},
      {"256", 255, 0, "value out of range"},
      {"0x100", 255, 0, "value out of range"},
      {"3_00", 255, 0, "value out of range"},
      {"999x", 255, 0, "value out of range"},  // out of range before the bad digit is seen
      {"65536", 65535, 0, "value out of range"},
      {"0x1_0000", 65535, 0, "value out of range"},
      {"99999999999999999999999", 65535, 0, "value out of range"},
      {"", 255, 0, "invalid syntax"},
      {"-1", 255, 0, "invalid syntax"},
      {"+1", 255, 0, "invalid syntax"},
      {" 1", 255, 0, "invalid syntax"},
      {"1 ", 255, 0, "invalid syntax"},
      {"08", 255, 0, "invalid syntax"},
      {"0x", 255, 0, "invalid syntax"},
      {"0b", 255, 0, "invalid syntax"},
      {"0x_", 255, 0, "invalid syntax"},
      {"0b2", 255, 0, "invalid syntax"},
      {"0xg", 255, 0, "invalid syntax"},
      {"_1", 255, 0, "invalid syntax"},
      {"1_", 255, 0, "invalid syntax"},
      {"1__0", 255, 0, "invalid syntax"},
      {"0x__1", 255, 0, "invalid syntax"},
      {"1.0", 255, 0, "invalid syntax"},
      {"ssh", 65535, 0, "invalid syntax"},
  };
  for (const auto& c : cases) {
    auto parsed = cli::ParseUnsigned(c.text, c.max);
    if (*c.reason == '\0') {
      ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message();
      EXPECT_EQ(*parsed, c.value) << c.text;
    } else {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed.error().message(), std::string("ParseUint: parsing \"") + c.text + "\": " + c.reason)
          << c.text;
    }
  }
}

TEST(ParseUnsignedTest, ReasonQuotesTheValueWithEscapes) {
  auto parsed = cli::ParseUnsigned("1\"\\\t\xff", 255);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message(), "ParseUint: parsing \"1\\\"\\\\\\t\\xff\": invalid syntax");
}

TEST(ParseBoolTest, AcceptsExactlyTheTwelveSpellings) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    auto parsed = cli::ParseBool(t);
    ASSERT_TRUE(parsed.ok()) << t;
    EXPECT_TRUE(*parsed) << t;
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    auto parsed = cli::ParseBool(f);
    ASSERT_TRUE(parsed.ok()) << f;
    EXPECT_FALSE(*parsed) << f;
  }
  for (const char* bad : {"", "yes", "tRUE", "TRue", "2", "on", " true", "true "}) {
    auto parsed = cli::ParseBool(bad);
    ASSERT_FALSE(parsed.ok()) << bad;
    EXPECT_EQ(parsed.error().message(), std::string("ParseBool: parsing \"") + bad + "\": invalid syntax");
  }
}

}  // namespace
