// `hosts list --json` through the built program: the exact bytes on standard
// output and nothing else there, the flag errors on the error path, the
// warning about variables directories Ansible would add, and the help and
// completion that list the new flags.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunResult;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

// Some values change on the way out: 0755 is octal, 7 * 64 + 5 * 8 + 5 = 493, and yes becomes
// true. solo stands in ungrouped, outside all's children here, yet still takes n and ntp from all.
const std::string kInventory =
    "all:\n"
    "  vars: {ntp: pool, n: 0755}\n"
    "  children:\n"
    "    web:\n"
    "      vars: {tier: front, ansible_group_priority: 2}\n"
    "      hosts:\n"
    "        web1: {ansible_host: 10.0.0.1, up: yes}\n"
    "        web2:\n"
    "ungrouped:\n"
    "  hosts:\n"
    "    solo:\n";

// Without --export each host carries the merged variables of its groups: tier on web1 comes from
// web, n and ntp from all. The groups have no vars, and ansible_group_priority doesn't appear at
// all.
const std::string kList =
    "{\n"
    "    \"_meta\": {\n"
    "        \"hostvars\": {\n"
    "            \"solo\": {\n"
    "                \"n\": 493,\n"
    "                \"ntp\": \"pool\"\n"
    "            },\n"
    "            \"web1\": {\n"
    "                \"ansible_host\": \"10.0.0.1\",\n"
    "                \"n\": 493,\n"
    "                \"ntp\": \"pool\",\n"
    "                \"tier\": \"front\",\n"
    "                \"up\": true\n"
    "            },\n"
    "            \"web2\": {\n"
    "                \"n\": 493,\n"
    "                \"ntp\": \"pool\",\n"
    "                \"tier\": \"front\"\n"
    "            }\n"
    "        }\n"
    "    },\n"
    "    \"all\": {\n"
    "        \"children\": [\n"
    "            \"ungrouped\",\n"
    "            \"web\"\n"
    "        ]\n"
    "    },\n"
    "    \"ungrouped\": {\n"
    "        \"hosts\": [\n"
    "            \"solo\"\n"
    "        ]\n"
    "    },\n"
    "    \"web\": {\n"
    "        \"hosts\": [\n"
    "            \"web1\",\n"
    "            \"web2\"\n"
    "        ]\n"
    "    }\n"
    "}\n";

// With --export the variables stay at their groups, ansible_group_priority among them, and hosts
// hold just their own. web2 and solo have none, so they are missing from hostvars but still listed
// under their groups.
const std::string kExport =
    "{\n"
    "    \"_meta\": {\n"
    "        \"hostvars\": {\n"
    "            \"web1\": {\n"
    "                \"ansible_host\": \"10.0.0.1\",\n"
    "                \"up\": true\n"
    "            }\n"
    "        }\n"
    "    },\n"
    "    \"all\": {\n"
    "        \"children\": [\n"
    "            \"ungrouped\",\n"
    "            \"web\"\n"
    "        ],\n"
    "        \"vars\": {\n"
    "            \"n\": 493,\n"
    "            \"ntp\": \"pool\"\n"
    "        }\n"
    "    },\n"
    "    \"ungrouped\": {\n"
    "        \"hosts\": [\n"
    "            \"solo\"\n"
    "        ]\n"
    "    },\n"
    "    \"web\": {\n"
    "        \"hosts\": [\n"
    "            \"web1\",\n"
    "            \"web2\"\n"
    "        ],\n"
    "        \"vars\": {\n"
    "            \"ansible_group_priority\": 2,\n"
    "            \"tier\": \"front\"\n"
    "        }\n"
    "    }\n"
    "}\n";

// Follows the message in the error test and the description in the help test, so both compare
// against this one text.
const std::string kListUsage =
    "Usage:\n  tamrosk hosts list [flags]\n\n"
    "Aliases:\n  list, ls\n\n"
    "Flags:\n"
    "      --export          с --json: переменные групп при группах, у хостов только свои, как "
    "ansible-inventory "
    "--list --export\n"
    "      --group string    только хосты группы (с её подгруппами)\n"
    "  -h, --help            help for list\n"
    "      --json            вывести инвентарь в JSON, как ansible-inventory --list\n"
    "      --target string   только имена хостов, на которых запустился бы install --target с этим "
    "шаблоном\n\n"
    "Global Flags:\n"
    "      --verbose uint8    verbose mode (0-3) (default 1)\n"
    "      --workdir string   рабочая директория (default \".\")\n";

// Writes one inventory for the tests and points the program at it with --workdir instead of
// changing directory.
class InventoryJson : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "hosts.yml", kInventory);
    WriteFile(dir_ / "playbook.yml", "");
    WriteFile(dir_ / "default.host.txt", "web1");
  }
  RunResult run(std::vector<std::string> args) {
    // Global flags go before the command, and a caller may put --verbose in front of its own
    // arguments as well.
    args.insert(args.begin(), {"--workdir", dir_.path()});
    return RunTamrosk(args);
  }
  TempDir dir_;
};

TEST_F(InventoryJson, ListAndExportAloneOnStandardOutput) {
  // The default target marks nothing: the output is Ansible's, and no log
  // line joins it, whatever the verbosity.
  for (const char* verbose : {"1", "3"}) {
    // 1 is the default verbosity and 3 the top of the range; standard error must stay empty at
    // both.
    RunResult r = run({"--verbose", verbose, "hosts", "list", "--json"});
    EXPECT_EQ(r.out, kList) << verbose;
    EXPECT_EQ(r.err, "") << verbose;
    EXPECT_EQ(r.status, 0) << verbose;
    r = run({"--verbose", verbose, "hosts", "ls", "--json", "--export"});
    EXPECT_EQ(r.out, kExport) << verbose;
    EXPECT_EQ(r.err, "") << verbose;
    EXPECT_EQ(r.status, 0) << verbose;
  }
}

TEST_F(InventoryJson, EmptyVariablesDirectoriesBesideChangeNothing) {
  // A directory of its own, apart from the fixture's. It holds the same inventory, so kList and
  // kExport serve as the expected output.
  TempDir dir;
  WriteFile(dir / "hosts.yml", kInventory);
  WriteFile(dir / "playbook.yml", "");
  // The parents come first in the list, since mkdir creates one level at a time.
  for (const char* d : {"group_vars", "host_vars", "group_vars/all", "host_vars/web1"})
    ASSERT_EQ(::mkdir((dir / d).c_str(), 0755), 0);
  for (bool exported : {false, true}) {
    std::vector<std::string> args{"--workdir", dir.path(), "hosts", "list", "--json"};
    if (exported) args.push_back("--export");
    RunResult r = RunTamrosk(args);
    // The directories hold no files, so they add no variables and the bytes equal those of the
    // inventory without them.
    EXPECT_EQ(r.out, exported ? kExport : kList);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(InventoryJson, FlagErrorsAndUnreadableFilesTakeTheErrorPath) {
  const struct {
    std::vector<std::string> args;
    std::string hosts;  // the inventory, when not kInventory
    std::string message;
  } cases[] = {
      {{"hosts", "list", "--export"}, "", "флаг --export действует только вместе с --json"},
      {{"hosts", "list", "--json", "--group", "web"}, "", "флаг --group не сочетается с --json"},
      {{"hosts", "list", "--json"},
       "all:\n  hosts:\n    h1:\n      when: 2001-02-30\n",
       "yaml: line 4: Ansible не прочтёт дату \"2001-02-30\": такого дня или времени нет"},
      {{"hosts", "list", "--json", "--export"},
       "web:\n  vars:\n    ansible_group_priority: high\n  hosts:\n    h1:\n",
       "yaml: line 3: Ansible не прочтёт ansible_group_priority группы \"web\": это не целое число"},
  };
  for (const auto& c : cases) {
    // Written again for each row, so a row with an empty hosts field gets kInventory and not the
    // text of an earlier row.
    WriteFile(dir_ / "hosts.yml", c.hosts.empty() ? kInventory : c.hosts);
    WriteFile(dir_ / "playbook.yml", "");
    RunResult r = run(c.args);
    // The message is the whole standard output: no part of the JSON may come out before the
    // failure is found.
    EXPECT_EQ(r.out, c.message + "\n");
    EXPECT_EQ(r.err, "Error: " + c.message + "\n" + kListUsage + "\n");
    EXPECT_EQ(r.status, 1) << c.message;
  }
}

TEST_F(InventoryJson, HelpAndCompletionListTheFlags) {
  RunResult r = run({"hosts", "list", "--help"});
  EXPECT_EQ(r.out, "список хостов\n\n" + kListUsage);
  EXPECT_EQ(r.status, 0);
  // --workdir is on the line already, so it is not offered again.
  r = run({"__complete", "hosts", "list", "--"});
  // The global flag comes first, then the command's own flags in order of name, with a tab between
  // flag and description.
  EXPECT_EQ(
      r.out,
      "--verbose\tverbose mode (0-3)\n"
      "--export\tс --json: переменные групп при группах, у хостов только свои, как ansible-inventory --list "
      "--export\n"
      "--group\tтолько хосты группы (с её подгруппами)\n"
      "--help\thelp for list\n"
      "--json\tвывести инвентарь в JSON, как ansible-inventory --list\n"
      "--target\tтолько имена хостов, на которых запустился бы install --target с этим шаблоном\n"
      ":4\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
