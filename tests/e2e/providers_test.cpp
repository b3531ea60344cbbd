// The role-name and host-name candidate providers, through completion
// requests to the built program.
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
const std::string kDone = "Completion ended with directive: DirectiveDefault\n";

struct ProviderCase {
  std::vector<std::string> args;
  std::string out;
  int status;
};

void runCases(const std::vector<ProviderCase>& cases, const std::string& cwd) {
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += "[" + a + "] ";
    auto r = RunTamrosk(c.args, InDir(cwd));
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.status, c.status) << line;
    if (c.status == 0) {
      EXPECT_EQ(r.err, kDone) << line;
    }
  }
}

TEST(Providers, RoleNamesComeFromThePlayInItsOrder) {
  TempDir dir;
  WriteFile(dir / "playbook.yml",
            kHeader + "- hosts: all\n  roles:\n    - web\n    - db\n    - web2\n    - web\n");
  runCases(
      {
          {{"__complete", "role", "remove", "we"}, "web\nweb2\nweb\n:0\n", 0},
          {{"__complete", "role", "rm", ""}, "web\ndb\nweb2\nweb\n:0\n", 0},
          {{"__complete", "role", "remove", "web", ""}, "web\ndb\nweb2\nweb\n:0\n", 0},
          {{"__complete", "install", "db", "d"}, "db\n:0\n", 0},
          {{"__completeNoDesc", "install", "x"}, ":0\n", 0},
      },
      dir.path());
}

TEST(Providers, WorkdirFromTheLineIsUsed) {
  TempDir dir;
  TempDir other;
  WriteFile(other / "playbook.yml", kHeader + "- roles: [a, b]\n");
  WriteFile(other / "hosts.yml", kHeader + "ungrouped:\n  hosts:\n    web10:\n    web2:\n    db:\n");
  runCases(
      {
          {{"__complete", "role", "remove", "--workdir", other.path(), ""}, "a\nb\n:0\n", 0},
          {{"__complete", "--workdir=" + other.path(), "install", "b"}, "b\n:0\n", 0},
          {{"__complete", "hosts", "remove", "--workdir", other.path(), ""}, "db\nweb2\nweb10\n:0\n", 0},
          {{"__complete", "hosts", "rm", "--workdir", other.path(), "w"}, "web2\nweb10\n:0\n", 0},
      },
      dir.path());
}

// Wherever a target is asked for, the inventory's groups (all and
// ungrouped always among them) and hosts are offered together, each once,
// in host-name order, and never file names (directive 4). In a pattern the
// name after the last "," or ":" is completed, with the text before it and
// a leading "!" or "&" kept; an IPv6 address keeps its colons.
TEST(Providers, TargetsForInstallTargetAndSetDefault) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", kHeader +
                                   "web:\n  hosts:\n    web10:\n    web2:\n"
                                   "all:\n  children:\n    db:\n      children:\n        dbs2:\n"
                                   "          hosts:\n            db1:\n"
                                   "    localhost:\n      hosts:\n        localhost:\n        fe80::1:\n"
                                   "ungrouped:\n  hosts:\n    db:\n    fe80::2:\n");
  const std::string noFile = "Completion ended with directive: DirectiveNoFileComp\n";
  const std::string all =
      "all\ndb\ndb1\ndbs2\nfe80::1\nfe80::2\nlocalhost\nungrouped\nweb\nweb2\nweb10\n:4\n";
  const std::vector<ProviderCase> cases = {
      {{"__complete", "install", "--target", ""}, all, 0},
      {{"__complete", "install", "--target", "w"}, "web\nweb2\nweb10\n:4\n", 0},
      {{"__complete", "install", "--target=w"}, "web\nweb2\nweb10\n:4\n", 0},
      {{"__complete", "install", "nginx", "--target", "d"}, "db\ndb1\ndbs2\n:4\n", 0},
      {{"__completeNoDesc", "install", "--target", "x"}, ":4\n", 0},
      {{"__complete", "install", "--target", "web,d"}, "web,db\nweb,db1\nweb,dbs2\n:4\n", 0},
      {{"__complete", "install", "--target", "web:!d"}, "web:!db\nweb:!db1\nweb:!dbs2\n:4\n", 0},
      {{"__complete", "install", "--target", "web:&l"}, "web:&localhost\n:4\n", 0},
      {{"__complete", "install", "--target=web,!db:w"}, "web,!db:web2\nweb,!db:web10\n:4\n", 0},
      {{"__complete", "install", "--target", "web,db,"},
       "web,db,all\nweb,db,db1\nweb,db,dbs2\nweb,db,fe80::1\nweb,db,fe80::2\nweb,db,localhost\n"
       "web,db,ungrouped\nweb,db,web2\nweb,db,web10\n:4\n",
       0},
      {{"__complete", "install", "--target", "fe80::"}, "fe80::1\nfe80::2\n:4\n", 0},
      {{"__complete", "install", "--target", "web,fe80::"}, "web,fe80::1\nweb,fe80::2\n:4\n", 0},
      {{"__complete", "install", "--target", "web,!fe80::"}, "web,!fe80::1\nweb,!fe80::2\n:4\n", 0},
      {{"__complete", "hosts", "list", "--target", ""}, all, 0},
      {{"__complete", "hosts", "list", "--target", "web:!d"}, "web:!db\nweb:!db1\nweb:!dbs2\n:4\n", 0},
      {{"__complete", "hosts", "set-default", ""}, all, 0},
      {{"__complete", "hosts", "set-default", "web1"}, "web10\n:4\n", 0},
      {{"__complete", "hosts", "set-default", "db:u"}, "db:ungrouped\n:4\n", 0},
      // --group of the hosts commands: group names only, a list after ",".
      {{"__complete", "hosts", "add", "n", "h", "--group", ""},
       "all\ndb\ndbs2\nlocalhost\nungrouped\nweb\n:4\n",
       0},
      {{"__complete", "hosts", "add", "n", "h", "--group=web,d"}, "web,db\nweb,dbs2\n:4\n", 0},
      {{"__complete", "hosts", "remove", "web2", "--group", "w"}, "web\n:4\n", 0},
      {{"__complete", "hosts", "list", "--group", "l"}, "localhost\n:4\n", 0},
  };
  for (const auto& c : cases) {
    auto r = RunTamrosk(c.args, InDir(dir.path()));
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, noFile) << c.args.back();
    EXPECT_EQ(r.status, 0) << c.args.back();
  }
  // hosts remove still offers hosts only.
  auto r = RunTamrosk({"__complete", "hosts", "remove", ""}, InDir(dir.path()));
  EXPECT_EQ(r.out, "db\ndb1\nfe80::1\nfe80::2\nlocalhost\nweb2\nweb10\n:0\n");
}

// A top-level key whose value is neither a mapping nor null is no group to
// Ansible (it skips it with a warning): it is offered as no target and no
// group; a null or empty one is a group.
TEST(Providers, KeysAnsibleSkipsAreNoGroups) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", kHeader +
                                   "odd: 3\nxs: [1]\nnote: text\nbare:\nweb: {}\n"
                                   "ungrouped:\n  hosts:\n    o1:\n");
  const std::vector<ProviderCase> cases = {
      {{"__complete", "install", "--target", ""}, "all\nbare\no1\nungrouped\nweb\n:4\n", 0},
      {{"__complete", "hosts", "set-default", "o"}, "o1\n:4\n", 0},
      {{"__complete", "hosts", "list", "--group", ""}, "all\nbare\nungrouped\nweb\n:4\n", 0},
      {{"__complete", "hosts", "add", "n", "h", "--group", "web,"},
       "web,all\nweb,bare\nweb,ungrouped\n:4\n",
       0},
  };
  for (const auto& c : cases) {
    auto r = RunTamrosk(c.args, InDir(dir.path()));
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.status, 0) << c.args.back();
  }
}

// A name with a control character (an escape sequence the shell would
// write to the terminal), a line feed that would cut it, or white space at
// an end that would be trimmed is never offered: it could not be typed back.
TEST(Providers, NamesThatCannotBeTypedBackAreLeftOut) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", kHeader +
                                   "ungrouped:\n  hosts:\n    \"w\\e]0;x\\a\":\n    \"w\\nx\":\n    \" w\":\n"
                                   "    \"w \":\n    \"w\\u0085\":\n    \"w\\tx\":\n    \"w\\x7f\":\n"
                                   "    w x:\n    wé:\n\"g\\e[1m\":\n\" g\":\ngé:\n");
  WriteFile(dir / "playbook.yml",
            kHeader + "- roles: [\"r\\e[31m\", \"r\\n\", \"r\\u2028\", r x, \"r\\uFEFF\", rё]\n");
  runCases(
      {
          {{"__complete", "hosts", "remove", ""}, "w x\nwé\n:0\n", 0},
          {{"__complete", "role", "remove", ""}, "r x\nr\uFEFF\nrё\n:0\n", 0},
          {{"__complete", "install", "r"}, "r x\nr\uFEFF\nrё\n:0\n", 0},
      },
      dir.path());
  auto r = RunTamrosk({"__complete", "hosts", "set-default", ""}, InDir(dir.path()));
  EXPECT_EQ(r.out, "all\ngé\nungrouped\nw x\nwé\n:4\n");
}

TEST(Providers, FailuresGoToStandardOutputWithStatusOne) {
  TempDir dir;
  runCases(
      {
          {{"__complete", "role", "remove", ""},
           "open " + dir.path() + "/playbook.yml: no such file or directory\n",
           1},
          {{"__complete", "install", ""},
           "open " + dir.path() + "/playbook.yml: no such file or directory\n",
           1},
          {{"__complete", "hosts", "remove", ""},
           "open " + dir.path() + "/hosts.yml: no such file or directory\n",
           1},
          {{"__complete", "hosts", "set-default", ""},
           "open " + dir.path() + "/hosts.yml: no such file or directory\n",
           1},
          {{"__complete", "install", "--target=x"},
           "open " + dir.path() + "/hosts.yml: no such file or directory\n",
           1},
      },
      dir.path());
  WriteFile(dir / "playbook.yml", kHeader);
  WriteFile(dir / "hosts.yml", kHeader + "ungrouped:\n  hosts:\n    a:\n      ansible_port: 70000\n");
  runCases(
      {
          {{"__complete", "role", "remove", ""}, "в playbook.yml нет ни одного плея\n", 1},
          {{"__complete", "hosts", "remove", ""},
           "yaml: unmarshal errors:\n  line 6: cannot unmarshal !!int `70000` into uint16\n",
           1},
      },
      dir.path());
}

}  // namespace
