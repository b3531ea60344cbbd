/*
 * Feeds texts of INI values to IniValue and compares the JSON that AppendAnsibleJson makes of the
 * resulting node. The helper json turns a failure into a string that starts with "error: ", so one
 * table can hold literals that are read, texts that stay strings and values that are refused. A
 * second test pins the nesting depth at which a list stops being read and stays text.
 */
#include "types/python_literal.h"

#include <gtest/gtest.h>

#include <string>

#include "types/ansible_values.h"

namespace types {
namespace {

// The JSON ansible-inventory prints for an INI value, one line.
std::string json(std::string_view text) {
  // IniValue gets this document along with the text, and it stays in scope until the node has been
  // printed.
  yaml::Document doc;
  auto node = IniValue(text, doc);
  if (!node) return "error: " + node.error().message();
  std::string out;
  AppendAnsibleJson(out, **node, 0);
  std::string flat;
  // Spaces inside strings go too, so the expected texts are written without them: the text "abc #
  // c" is compared as "abc#c", and "1 2" as "12".
  for (char c : out) {
    if (c != '\n' && c != ' ') flat += c;
  }
  return flat;
}

TEST(IniValue, ReadsPythonLiteralsAndKeepsOtherText) {
  const struct {
    const char* text;
    const char* json;
  } cases[] = {
      {"8080", "8080"},
      {"-42", "-42"},
      {"+7", "7"},
      {"0o17", "15"},
      {"0x10", "16"},
      {"0b101", "5"},
      {"-0x10", "-16"},
      {"1_000", "1000"},
      {"00", "0"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"1e3", "1000.0"},
      {"1E+20", "1e+20"},
      {".5", "0.5"},
      {"5.", "5.0"},
      {"-2.5e-3", "-0.0025"},
      {"1e400", "Infinity"},
      {"True", "true"},
      {"False", "false"},
      {"None", "null"},
      {"\"abc\"", "\"abc\""},
      {"'a' \"b\"", "\"ab\""},
      {"b'bytes'", "\"bytes\""},
      {"r'\\d'", "\"\\\\d\""},
      {"'\\x41\\101\\u00e9'", "\"AAé\""},
      {"'\\q'", "\"\\\\q\""},
      {"(1,2)", "[1,2]"},
      {"1, 2", "[1,2]"},
      {"()", "[]"},
      {"(1)", "1"},
      {"[1, [2, (3,)],]", "[1,[2,[3]]]"},
      {"{'a': 1, 'a': 2, 'b': None}", "{\"a\":2,\"b\":null}"},
      {"{}", "{}"},
      {"1 # comment", "1"},
      // No literal: the text stays, whatever it looks like.
      {"yes", "\"yes\""},
      {"FALSE", "\"FALSE\""},
      {"0777", "\"0777\""},
      {"03", "\"03\""},
      {"1__0", "\"1__0\""},
      {"abc # c", "\"abc#c\""},
      {"1+2", "\"1+2\""},
      {"--1", "\"--1\""},
      {"-True", "\"-True\""},
      {"f'x'", "\"f'x'\""},
      {"set()", "\"set()\""},
      {"[1, x]", "\"[1,x]\""},
      {"'open", "\"'open\""},
      {"1 2", "\"12\""},
      {"", "\"\""},
      // Read, but ansible-inventory cannot print them: refused.
      {"{1, 2}", "error"},
      {"1j", "error"},
      {"1+2j", "error"},
      {"...", "error"},
      {"{(1, 2): 3}", "error"},
      // Read as Ansible would not be: a character by its name, a lone surrogate.
      {"'\\N{EM DASH}'", "error"},
      {"'\\ud800'", "error"},
      {"r'\\N{EM DASH}'", "\"\\\\N{EMDASH}\""},
  };
  for (const auto& c : cases) {
    std::string got = json(c.text);
    // The word "error" in the table stands for any refusal: the prefix is checked, the wording
    // after it is not.
    if (std::string(c.json) == "error") {
      EXPECT_TRUE(got.starts_with("error: ")) << c.text << " -> " << got;
    } else {
      EXPECT_EQ(got, c.json) << c.text;
    }
  }
}

// Python refuses brackets nested more than 200 deep: the text stays.
TEST(IniValue, NestsAsDeepAsPythonDoes) {
  // The innermost of the 200 lists is empty, so the JSON is the source text again. One more pair
  // makes 201 levels, and the wanted result is that text in quotes, a string.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(json(deep), deep);
  const std::string deeper = "[" + deep + "]";
  EXPECT_EQ(json(deeper), "\"" + deeper + "\"");
}

}  // namespace
}  // namespace types
