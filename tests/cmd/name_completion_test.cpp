#include "cmd/name_completion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/completion.h"
#include "cmd/root.h"
#include "cmd/utils.h"
#include "support/temp_dir.h"

namespace cmd {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

struct SplitCase {
  std::string word;
  std::string kept;
  std::string begun;
  std::vector<std::string> named;
};

std::vector<std::string> strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

TEST(SplitHostPattern, Table) {
  const SplitCase cases[] = {
      {"", "", "", {}},
      {"we", "", "we", {}},
      {"web,d", "web,", "d", {"web"}},
      {"web:d", "web:", "d", {"web"}},
      {"web:!d", "web:!", "d", {"web"}},
      {"web:&p", "web:&", "p", {"web"}},
      {"!we", "!", "we", {}},
      {"&", "&", "", {}},
      {"web,!db:&", "web,!db:&", "", {"web", "db"}},
      {"a:b,c:", "a:b,c:", "", {"a", "b", "c"}},
      {"web,", "web,", "", {"web"}},
      {",,x", ",,", "x", {}},
      // An IPv6 address, whole or begun, keeps its colons.
      {"fe80::", "", "fe80::", {}},
      {"fe80::1", "", "fe80::1", {}},
      {"2001:db8:", "", "2001:db8:", {}},
      {"::ffff:10.0.", "", "::ffff:10.0.", {}},
      {"web,fe80::", "web,", "fe80::", {"web"}},
      {"web,!fe80::1", "web,!", "fe80::1", {"web"}},
      {"fe80::1,w", "fe80::1,", "w", {"fe80::1"}},
      // One colon, or what no address can become, separates.
      {"fe80:", "fe80:", "", {"fe80"}},
      {"web:db:", "web:db:", "", {"web", "db"}},
      {"1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:8:", "9", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"fe80:::", "fe80:::", "", {"fe80"}},
      {"a::b::c", "a::b::", "c", {"a", "b"}},
      {"12345::", "12345::", "", {"12345"}},
      {"::1.2.3.4.5", "::", "1.2.3.4.5", {}},
  };
  for (const SplitCase& c : cases) {
    TypedName typed = SplitHostPattern(c.word);
    EXPECT_EQ(typed.kept, c.kept) << c.word;
    EXPECT_EQ(typed.begun, c.begun) << c.word;
    EXPECT_EQ(strings(typed.named), c.named) << c.word;
  }
}

TEST(SplitNameList, CommasOnlyNoOperators) {
  const SplitCase cases[] = {
      {"", "", "", {}},
      {"we", "", "we", {}},
      {"web,d", "web,", "d", {"web"}},
      {"web,!d", "web,", "!d", {"web"}},
      {"a:b,c", "a:b,", "c", {"a:b"}},
      {"web,,", "web,,", "", {"web"}},
  };
  for (const SplitCase& c : cases) {
    TypedName typed = SplitNameList(c.word);
    EXPECT_EQ(typed.kept, c.kept) << c.word;
    EXPECT_EQ(typed.begun, c.begun) << c.word;
    EXPECT_EQ(strings(typed.named), c.named) << c.word;
  }
}

TEST(ContinueTypedName, KeepsTheTextBeforeAndLeavesOutNamesGiven) {
  const std::vector<std::string_view> names = {"all", "db", "db1", "w\x1b[0m", " w", "web", "web1"};
  EXPECT_EQ(ContinueTypedName(SplitHostPattern("web,d"), names),
            (std::vector<std::string>{"web,db", "web,db1"}));
  EXPECT_EQ(ContinueTypedName(SplitHostPattern("web:!"), names),
            (std::vector<std::string>{"web:!all", "web:!db", "web:!db1", "web:!web1"}));
  EXPECT_EQ(ContinueTypedName(SplitHostPattern("w"), names), (std::vector<std::string>{"web", "web1"}));
  EXPECT_EQ(ContinueTypedName(SplitNameList("db1,web,"), names),
            (std::vector<std::string>{"db1,web,all", "db1,web,db", "db1,web,web1"}));
  EXPECT_EQ(ContinueTypedName(SplitHostPattern("x"), names), (std::vector<std::string>{}));
}

// The group provider answers a flag's value through the framework the way
// the flags that take groups call it: with the line's --workdir parsed and
// the text after "=" as the partial value.
cli::Command& addGroupProbe(cli::Command& root) {
  static std::string group;
  auto probe = std::make_unique<cli::Command>();
  probe->Use = "probe";
  probe->Short = "probe";
  probe->RunE = [](cli::Command&, const cli::Args&) { return utils::Error(); };
  probe->Flags().String(&group, "group", 0, "", "группа").valueCompletion = GroupNameCompletion;
  probe->ValidArgsFunction = GroupNameCompletion;
  return root.AddCommand(std::move(probe));
}

TEST(GroupNameCompletion, GroupsOfTheInventoryInHostNameOrder) {
  TempDir dir;
  WriteFile(dir / "hosts.yml",
            "web10:\n  hosts:\n    h1:\nall:\n  children:\n    db:\n      children:\n        db2:\n"
            "          hosts:\n            h2:\n    web2:\n    localhost:\n      hosts:\n        localhost:\n"
            "\"w\\tx\":\nungrouped:\n  hosts:\n    web:\n");
  auto root = NewCommandRoot();
  addGroupProbe(*root);
  struct Case {
    cli::Args words;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      {{"--workdir", dir.path(), "probe", "--group", ""},
       {"all", "db", "db2", "localhost", "ungrouped", "web2", "web10"}},
      {{"--workdir", dir.path(), "probe", "--group", "w"}, {"web2", "web10"}},
      {{"probe", "--workdir=" + dir.path(), "--group=d"}, {"db", "db2"}},
      {{"--workdir", dir.path(), "probe", "--group", "web2,"},
       {"web2,all", "web2,db", "web2,db2", "web2,localhost", "web2,ungrouped", "web2,web10"}},
      {{"--workdir", dir.path(), "probe", "--group", "db:"}, {}},
      {{"--workdir", dir.path(), "probe", "u"}, {"ungrouped"}},
  };
  for (const Case& c : cases) {
    cli::CompletionAnswer answer = cli::AnswerCompletion(*root, c.words);
    EXPECT_FALSE(answer.error) << c.words.back();
    EXPECT_EQ(answer.completion.candidates, c.candidates) << c.words.back();
    EXPECT_EQ(answer.completion.directive, cli::kDirectiveNoFileComp) << c.words.back();
  }
}

TEST(GroupNameCompletionDeathTest, AMissingInventoryEndsTheProcessWithItsError) {
  TempDir dir;
  auto root = NewCommandRoot();
  addGroupProbe(*root);
  // The message goes to standard output; the child shows it on standard
  // error, where the death test reads it.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        cli::AnswerCompletion(*root, {"--workdir", dir.path(), "probe", "--group", ""});
      },
      testing::ExitedWithCode(1), "^open " + dir.path() + "/hosts.yml: no such file or directory\n$");
}

}  // namespace
}  // namespace cmd
