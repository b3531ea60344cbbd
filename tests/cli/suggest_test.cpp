// Suggestions for a mistyped command: distances in characters, Cyrillic
// case, and words typed with the Russian keyboard layout.
#include "cli/suggest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace {

TEST(EditDistanceTest, CountsCharactersNotBytes) {
  const struct {
    std::string a, b;
    size_t distance;
  } cases[] = {
      {"rоlе", "role", 2},  // two Cyrillic look-alikes of two bytes each
      {"é", "e", 1},         {"роль", "рол", 1},
      {"\xff", "\xfe", 1},  // bytes that are not UTF-8 are characters of their own
      {"\xd1", "ё", 1},     // a lone first byte never equals the character it starts
      {"", "hosts", 3},     // beyond the limit: the limit and one
      {"hosts", "рщыеы", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::EditDistance(c.a, c.b, 2), c.distance) << c.a;
}

TEST(LayoutTest, ReadsCyrillicKeysAsTheLatinOnes) {
  EXPECT_EQ(cli::FromRussianLayout("кщду рщыеы ызфсу"), "role hosts space");
  EXPECT_EQ(cli::FromRussianLayout("КЩДУ Ёё хъжэбю"), "ROLE `` [];',.");
  EXPECT_EQ(cli::FromRussianLayout("web-1 і \xff"), "web-1 і \xff");
  EXPECT_EQ(cli::LowerCase("ABC АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ЄІЇҐ é"),
            "abc абвгдеёжзийклмнопрстуфхцчшщъыьэюя єіїґ é");
}

utils::Error noop(cli::Command&, const cli::Args&) { return {}; }

// The command the layout names comes first, whatever the registration
// order, then those the word itself names.
TEST(SuggestionsTest, LayoutSlipsComeFirst) {
  cli::Command root;
  root.Use = "prog";
  for (const char* name : {"ыфвы", "sad", "other"}) {
    auto child = std::make_unique<cli::Command>();
    child->Use = name;
    child->RunE = noop;
    root.AddCommand(std::move(child));
  }
  EXPECT_EQ(cli::SuggestionsFor(root, "ыфв"), (std::vector<std::string>{"sad", "ыфвы"}));
  EXPECT_EQ(cli::SuggestionsFor(root, "sa"), (std::vector<std::string>{"sad"}));
  EXPECT_EQ(cli::SuggestionsFor(root, "Щерук"), (std::vector<std::string>{"other"}));
}

}  // namespace
