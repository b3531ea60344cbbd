// `hosts graph`: the group tree as Ansible builds it, its errors, its help
// and its completion, through the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::InDir;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string& kHeader = testing_support::kYamlHeaderText;

// Serves both the failures, where it follows the message on standard error, and --help, where it
// follows the description on standard output.
const std::string kGraphUsage =
    "Usage:\n  tamrosk hosts graph [group] [flags]\n\n"
    "Aliases:\n  graph, tree\n\n"
    "Flags:\n  -h, --help   help for graph\n\n"
    "Global Flags:\n"
    "      --verbose uint8    verbose mode (0-3) (default 1)\n"
    "      --workdir string   рабочая директория (default \".\")\n";

// Groups at the top level, under all.children and three deep, a group under
// two parents, hosts in several groups, hosts under all.hosts only.
const std::string kInventory =
    "top:\n  hosts:\n    t1:\n"
    "all:\n"
    "  hosts:\n    loose:\n    t1:\n"
    "  children:\n"
    "    web:\n"
    "      hosts:\n        w2:\n        w1:\n"
    "      children:\n"
    "        inner:\n          hosts:\n            i1:\n          children:\n            deep:\n"
    "              hosts: {w2: , d1: }\n"
    "    empty:\n"
    "ops:\n  children:\n    web:\n    tools:\n"
    "ungrouped:\n  hosts:\n    u1:\n    w1:\n";

// A group's subgroups come before its hosts, even though kInventory writes hosts first in web and
// inner. Hosts keep the order of the file, so w2 stands before w1. Each level down adds one "  |"
// to the left.
const std::string kWebTree =
    "@web:\n"
    "  |--@inner:\n"
    "  |  |--@deep:\n"
    "  |  |  |--w2\n"
    "  |  |  |--d1\n"
    "  |  |--i1\n"
    "  |--w2\n"
    "  |--w1\n";

TEST(HostsGraph, TreesInAnsiblesOrder) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", kHeader + kInventory);
  WriteFile(dir / "playbook.yml", "");
  // The children of all start with ungrouped, then those named in all.children, then the top-level
  // groups without another parent; so top comes late although the file opens with it. web hangs
  // under both all and ops and is printed in full twice, while tools has only ops. A host listed
  // under all or ungrouped shows under ungrouped only if no other group has it: loose does, t1 and
  // w1 do not.
  const std::string whole =
      "@all:\n"
      "  |--@ungrouped:\n"
      "  |  |--u1\n"
      "  |  |--loose\n"
      "  |--@web:\n"
      "  |  |--@inner:\n"
      "  |  |  |--@deep:\n"
      "  |  |  |  |--w2\n"
      "  |  |  |  |--d1\n"
      "  |  |  |--i1\n"
      "  |  |--w2\n"
      "  |  |--w1\n"
      "  |--@empty:\n"
      "  |--@top:\n"
      "  |  |--t1\n"
      "  |--@ops:\n"
      "  |  |--@web:\n"
      "  |  |  |--@inner:\n"
      "  |  |  |  |--@deep:\n"
      "  |  |  |  |  |--w2\n"
      "  |  |  |  |  |--d1\n"
      "  |  |  |  |--i1\n"
      "  |  |  |--w2\n"
      "  |  |  |--w1\n"
      "  |  |--@tools:\n";
  const struct {
    std::vector<std::string> args;
    // Standard output to the byte. At verbosity 3 the debug and trace lines come before the tree
    // on the same stream; the cases at the default verbosity expect the tree alone.
    std::string out;
  } cases[] = {
      {{"hosts", "graph"}, whole},
      {{"hosts", "graph", "all"}, whole},
      {{"hosts", "tree", "web"}, kWebTree},
      {{"hosts", "graph", "ungrouped"}, "@ungrouped:\n  |--u1\n  |--loose\n"},
      {{"hosts", "graph", "empty"}, "@empty:\n"},
      {{"--verbose", "3", "hosts", "graph", "deep"},
       "[debug] workDir: " + dir.path() + "\n[trace] try read hosts.yml\n@deep:\n  |--w2\n  |--d1\n"},
  };
  for (const auto& c : cases) {
    auto r = RunTamrosk(c.args, InDir(dir.path()));
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "") << c.args.back();
    EXPECT_EQ(r.status, 0) << c.args.back();
  }
}

// What Ansible passes over with a warning goes to standard error, so that
// standard output stays the tree alone.
TEST(HostsGraph, WarningsGoToStandardError) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", kHeader + "x-defaults: &d\n  user: ops\nweb: [a, b]\ndb:\n  hosts: {d1: }\n");
  WriteFile(dir / "playbook.yml", "");
  // Verbosity 0 does not silence these warnings.
  auto r = RunTamrosk({"--verbose", "0", "hosts", "graph"}, InDir(dir.path()));
  EXPECT_EQ(r.out, "@all:\n  |--@ungrouped:\n  |--@x-defaults:\n  |--@db:\n  |  |--d1\n");
  EXPECT_EQ(r.err,
            "[warning] Ansible пропускает ключ \"user\" группы \"x-defaults\" (строка 4): в группе бывают "
            "только vars, children и hosts\n"
            "[warning] Ansible пропускает группу \"web\" (строка 5): это не отображение\n");
  EXPECT_EQ(r.status, 0);
}

TEST(HostsGraph, FailuresTakeTheErrorPath) {
  TempDir dir;
  const std::string missing =
      "open " + dir.path() + "/hosts.yml: no such file or directory\n" + testing_support::kNotASpaceHint;
  // Present from the start, so that the first case lacks hosts.yml alone.
  WriteFile(dir / "playbook.yml", "");
  const struct {
    // The case without a file has to stay first: the directory is shared, and once a later case
    // has written hosts.yml nothing removes it.
    std::string file;  // empty: no hosts.yml
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"", {"hosts", "graph"}, missing},
      {kInventory, {"hosts", "graph", "nosuch"}, "Группы \"nosuch\" нет в hosts.yml"},
      // A host is no group, for Ansible's --graph too.
      {kInventory, {"hosts", "graph", "w1"}, "Группы \"w1\" нет в hosts.yml"},
      {kInventory, {"hosts", "graph", "web", "db"}, "accepts at most 1 arg(s), received 2"},
      {"- web1\n- web2\n",
       {"hosts", "graph"},
       "Ansible не примет hosts.yml как инвентарь: строка 3: вместо групп (отображения) в начале файла "
       "список"},
      {"web:\n  hosts:\n    w1:\n  children:\n    web:\n",
       {"hosts", "graph", "web"},
       "Ansible не примет hosts.yml как инвентарь: строка 7: группа \"web\" не может быть своей же "
       "подгруппой"},
      {"web: {hosts: [a]\n", {"hosts", "graph"}, ""},
  };
  for (const auto& c : cases) {
    if (!c.file.empty()) WriteFile(dir / "hosts.yml", kHeader + c.file);
    auto r = RunTamrosk(c.args, InDir(dir.path()));
    std::string message = c.message;
    if (message.empty()) {
      // The reader's own error, whatever its words: one line, "yaml: ...".
      ASSERT_TRUE(r.out.starts_with("yaml: line ")) << r.out;
      // Drops the final newline. The assertion above has shown that the output is not empty, so
      // size() - 1 cannot wrap around. From here on the checks hold standard error to the same
      // message that standard output gave.
      message = r.out.substr(0, r.out.size() - 1);
    }
    EXPECT_EQ(r.out, message + "\n") << c.args.back();
    EXPECT_EQ(r.err, "Error: " + message + "\n" + kGraphUsage + "\n") << c.args.back();
    EXPECT_EQ(r.status, 1) << c.args.back();
  }
}

TEST(HostsGraph, HelpAndCompletion) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", kHeader + kInventory);
  WriteFile(dir / "playbook.yml", "");
  auto r = RunTamrosk({"hosts", "graph", "--help"}, InDir(dir.path()));
  EXPECT_EQ(r.out, "дерево групп и хостов\n\n" + kGraphUsage);
  // Without a subcommand, hosts prints its help. A subcommand added or reworded changes this list
  // and the first completion case below, which repeats the same descriptions.
  r = RunTamrosk({"hosts"}, InDir(dir.path()));
  EXPECT_EQ(r.out,
            "работа с хостами\n\n"
            "Usage:\n  tamrosk hosts [flags]\n  tamrosk hosts [command]\n\n"
            "Available Commands:\n"
            "  add         добавить новый хост\n"
            "  graph       дерево групп и хостов\n"
            "  import      добавить хосты и группы из инвентаря (INI или YAML)\n"
            "  list        список хостов\n"
            "  remove      удалить хост\n"
            "  set-default установка хоста по-умолчанию\n"
            "  show        переменные хоста, как ansible-inventory --host\n\n"
            "Flags:\n  -h, --help   help for hosts\n\n"
            "Global Flags:\n"
            "      --verbose uint8    verbose mode (0-3) (default 1)\n"
            "      --workdir string   рабочая директория (default \".\")\n\n"
            "Use \"tamrosk hosts [command] --help\" for more information about a command.\n");

  // The last argument is the word being completed, and an empty one asks for every candidate.
  // Group names come sorted, not in tree order, and include all and ungrouped. Once a group is
  // given there is nothing more to offer, since graph takes at most one. The closing ":4" is the
  // directive that standard error spells out by name.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } completions[] = {
      {{"__complete", "hosts", ""},
       "add\tдобавить новый хост\ngraph\tдерево групп и хостов\nimport\tдобавить хосты и группы из инвентаря "
       "(INI или YAML)\nlist\tсписок хостов\nremove\tудалить хост\n"
       "set-default\tустановка хоста по-умолчанию\nshow\tпеременные хоста, как ansible-inventory "
       "--host\n:4\n"},
      {{"__complete", "hosts", "graph", ""},
       "all\ndeep\nempty\ninner\nops\ntools\ntop\nungrouped\nweb\n:4\n"},
      {{"__complete", "hosts", "tree", "t"}, "tools\ntop\n:4\n"},
      {{"__complete", "hosts", "graph", "web", ""}, ":4\n"},
  };
  for (const auto& c : completions) {
    r = RunTamrosk(c.args, InDir(dir.path()));
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "Completion ended with directive: DirectiveNoFileComp\n") << c.args.back();
  }
}

}  // namespace
