/*
 * Compares the JSON written for single texts and for lists of texts, byte for byte, with the
 * expected output.
 */
#include "utils/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each as Python's json.dumps(text, ensure_ascii=False) writes it.
TEST(JsonText, StringsAsPythonWritesThem) {
  struct Case {
    std::string text;
    std::string json;
  };
  // The control characters need an explicit length because the first is a zero byte. 0x7f and
  // U+2028 pass through unescaped.
  const Case cases[] = {
      {"", "\"\""},
      {"web", "\"web\""},
      {"роль", "\"роль\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\xe2\x80\xa8", "\"\xe2\x80\xa8\""},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::JsonString(c.text), c.json) << c.text;
  EXPECT_EQ(utils::JsonStringArray(std::vector<std::string>{}), "[]");
  EXPECT_EQ(utils::JsonStringArray(std::vector<std::string>{"web", "db"}), "[\"web\", \"db\"]");
}

}  // namespace
