/*
 * Runs a table of single words, then one whole command line, through the quoting and compares the
 * exact text that comes back.
 */
#include "utils/shell_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShellWord, QuotesWhatTheShellsWouldSplitExpandOrReadAsSyntax) {
  struct Case {
    std::string element;
    // True for a word in command position, where X=1 would be an assignment and if a keyword.
    bool first;
    std::string word;
  };
  // A quote cannot be escaped within single quotes, so it's closes them, adds \' and opens them
  // again: 'it'\''s'.
  const Case cases[] = {
      {"-_./:@%+,azAZ09", false, "-_./:@%+,azAZ09"},
      {"админ", false, "админ"},
      {"\xff", false, "\xff"},
      {"qv_install_web=true", false, "qv_install_web=true"},
      {"", false, "''"},
      {"a b", false, "'a b'"},
      {"it's", false, "'it'\\''s'"},
      {"'", false, "''\\'''"},
      {"a\nb", false, "'a\nb'"},
      {"=x", false, "'=x'"},
      {"X=1", true, "'X=1'"},
      {"if", true, "'if'"},
      {"if", false, "if"},
      {"time", true, "'time'"},
      {"~", false, "'~'"},
      {"#", false, "'#'"},
      {"a*", false, "'a*'"},
      {"!", true, "'!'"},
      {"ansible-playbook", true, "ansible-playbook"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::ShellWord(c.element, c.first), c.word) << c.element << " " << c.first;
  }
  EXPECT_EQ(utils::ShellCommandLine({"X=1", "if", "X=1"}), "'X=1' if X=1");
}

}  // namespace
