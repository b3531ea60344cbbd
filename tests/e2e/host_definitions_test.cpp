// A host as Ansible reads it: defined more than once, named like a group,
// and changed all or nothing together with its variables file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::InDir;
using testing_support::ReadFile;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kFields =
    "ansible_host: 10.0.0.9, ansible_port: 2222, ansible_user: deploy, "
    "ansible_python_interpreter: /usr/bin/python3";

// Ansible reads the definitions of a host in the order of the file (an
// inner group where it stands, the model's table among the others), and
// the later value of a variable wins; of a key written twice in one mapping
// only the later counts. Each shape was checked so against ansible-inventory.
TEST(HostDefinitions, AddSetsEveryDefinitionThatCountsAndListShowsWhatAnsibleSees) {
  const struct {
    const char* what;
    std::string inventory;
    std::string list;     // before the change
    std::string updated;  // after hosts add h 10.0.0.9:2222 deploy
    std::string listAfter;
  } cases[] = {
      {"the address in a deeper group read later: it changes there, the rest goes to the first",
       "all:\n  children:\n    proxmox:\n      hosts:\n        pl1:\n        h:\n    lab:\n      children:\n"
       "        pve:\n          hosts:\n            h:\n              ansible_host: 192.168.1.10\n",
       "Хосты:\n - h [192.168.1.10:0] () @proxmox\n - pl1 [pl1:0] () @proxmox\n",
       "all:\n  children:\n    proxmox:\n      hosts:\n        pl1:\n        h:\n          ansible_port: "
       "2222\n"
       "          ansible_user: deploy\n          ansible_python_interpreter: /usr/bin/python3\n    lab:\n"
       "      children:\n        pve:\n          hosts:\n            h:\n              ansible_host: "
       "10.0.0.9\n",
       "Хосты:\n - h [10.0.0.9:2222] (deploy) @proxmox\n - pl1 [pl1:0] () @proxmox\n"},
      {"twice as a key of one table: the earlier is no definition",
       "web:\n  hosts:\n    h: {ansible_host: old, ansible_port: 1}\n    g:\n    h: {ansible_user: u}\n",
       "Хосты:\n - g [g:0] () @web\n - h [h:0] (u) @web\n",
       "web:\n  hosts:\n    h: {ansible_host: old, ansible_port: 1}\n    g:\n    h: {ansible_user: deploy, "
       "ansible_host: 10.0.0.9, ansible_port: 2222, ansible_python_interpreter: /usr/bin/python3}\n",
       "Хосты:\n - g [g:0] () @web\n - h [10.0.0.9:2222] (deploy) @web\n"},
      {"a field twice in one host: the later changes",
       "web:\n  hosts:\n    h:\n      ansible_port: 1\n      ansible_port: 2\n",
       "Хосты:\n - h [h:2] () @web\n",
       "web:\n  hosts:\n    h:\n      ansible_port: 1\n      ansible_port: 2222\n      ansible_host: "
       "10.0.0.9\n"
       "      ansible_user: deploy\n      ansible_python_interpreter: /usr/bin/python3\n",
       "Хосты:\n - h [10.0.0.9:2222] (deploy) @web\n"},
      {"a child group twice under one parent: only the later counts",
       "a:\n  children:\n    s:\n      hosts:\n        h: {ansible_host: old}\n    s:\n      hosts:\n"
       "        h: {ansible_user: u}\n",
       "Хосты:\n - h [h:0] (u) @s\n",
       "a:\n  children:\n    s:\n      hosts:\n        h: {ansible_host: old}\n    s:\n      hosts:\n"
       "        h: {ansible_user: deploy, ansible_host: 10.0.0.9, ansible_port: 2222, "
       "ansible_python_interpreter: /usr/bin/python3}\n",
       "Хосты:\n - h [10.0.0.9:2222] (deploy) @s\n"},
      {"an earlier value that a later one overrides changes too, or it would count again once that goes",
       "web:\n  hosts:\n    h: {ansible_port: 1}\ndb:\n  hosts:\n    h: {ansible_port: 2222, ansible_user: "
       "deploy}\n",
       "Хосты:\n - h [h:2222] (deploy) @web\n",
       "web:\n  hosts:\n    h: {ansible_port: 2222, ansible_host: 10.0.0.9, ansible_python_interpreter: "
       "/usr/bin/python3}\ndb:\n  hosts:\n    h: {ansible_port: 2222, ansible_user: deploy}\n",
       "Хосты:\n - h [10.0.0.9:2222] (deploy) @web\n"},
      {"all's hosts before a group three levels down",
       "all:\n  hosts:\n    h: {ansible_port: 1}\n  children:\n    deep:\n      children:\n        deeper:\n"
       "          hosts:\n            h: {ansible_port: 2, ansible_user: x}\n",
       "Хосты:\n - h [h:2] (x) @all\n",
       "all:\n  hosts:\n    h: {ansible_port: 2222, ansible_host: 10.0.0.9, ansible_python_interpreter: "
       "/usr/bin/python3}\n  children:\n    deep:\n      children:\n        deeper:\n          hosts:\n"
       "            h: {ansible_port: 2222, ansible_user: deploy}\n",
       "Хосты:\n - h [10.0.0.9:2222] (deploy) @all\n"},
      {"children written before the group's own hosts are read before them",
       "top:\n  children:\n    sub:\n      hosts:\n        h: {ansible_host: s}\n  hosts:\n"
       "    h: {ansible_host: t}\n",
       "Хосты:\n - h [t:0] () @sub\n",
       "top:\n  children:\n    sub:\n      hosts:\n        h: {" + kFields +
           "}\n  hosts:\n"
           "    h: {ansible_host: 10.0.0.9}\n",
       "Хосты:\n - h [10.0.0.9:2222] (deploy) @sub\n"},
      {"the model's table first, a group later",
       "ungrouped:\n  hosts:\n    h:\n      ansible_host: a\n      ansible_port: 22\nweb:\n  hosts:\n"
       "    h: {ansible_port: 2}\n",
       "Хосты:\n - h [a:2] ()\n",
       "ungrouped:\n  hosts:\n    h:\n      ansible_host: 10.0.0.9\n      ansible_port: 2222\n"
       "      ansible_user: deploy\n      ansible_python_interpreter: /usr/bin/python3\nweb:\n  hosts:\n"
       "    h: {ansible_port: 2222}\n",
       "Хосты:\n - h [10.0.0.9:2222] (deploy)\n"},
      {"a group first, the model's table later",
       "web:\n  hosts:\n    h: {ansible_host: g, ansible_user: w}\nungrouped:\n  hosts:\n"
       "    h: {ansible_port: 1}\n",
       "Хосты:\n - h [g:1] (w) @web\n",
       "web:\n  hosts:\n    h: {ansible_host: 10.0.0.9, ansible_user: deploy, ansible_python_interpreter: "
       "/usr/bin/python3}\nungrouped:\n  hosts:\n    h: {ansible_port: 2222}\n",
       "Хосты:\n - h [10.0.0.9:2222] (deploy) @web\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "hosts.yml", c.inventory);
    WriteFile(dir / "playbook.yml", "");
    WriteFile(dir / "default.host.txt", "none");
    ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
    auto list = RunTamrosk({"hosts", "list"}, InDir(dir.path()));
    EXPECT_EQ(list.out, c.list) << c.what;
    auto added =
        RunTamrosk({"--verbose", "0", "hosts", "add", "h", "10.0.0.9:2222", "deploy"}, InDir(dir.path()));
    EXPECT_EQ(added.status, 0) << c.what << added.out << added.err;
    EXPECT_EQ(ReadFile(dir / "hosts.yml"), c.updated) << c.what;
    list = RunTamrosk({"hosts", "list"}, InDir(dir.path()));
    EXPECT_EQ(list.out, c.listAfter) << c.what;
  }
}

// A host's earlier occurrences go with it, or Ansible would read them
// again; one that only such occurrences hold is no host and stays.
TEST(HostDefinitions, RemoveTakesEveryOccurrenceAndLeavesWhatAnsibleNeverReads) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
  WriteFile(dir / "hosts.yml",
            "web:\n  hosts:\n    h: {ansible_port: 1}\n    g:\n    h: {ansible_user: u}\n");
  WriteFile(dir / "playbook.yml", "");
  auto r = RunTamrosk({"--verbose", "0", "hosts", "remove", "h"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), "web:\n  hosts:\n    g:\n");

  const std::string shadowed =
      "a:\n  children:\n    s:\n      hosts:\n        old:\n    s:\n      hosts:\n        h:\n";
  WriteFile(dir / "hosts.yml", shadowed);
  WriteFile(dir / "playbook.yml", "");
  r = RunTamrosk({"--verbose", "0", "hosts", "add", "nw", "10.0.0.1"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), shadowed +
                                             "ungrouped:\n  hosts:\n    nw:\n      ansible_host: 10.0.0.1\n"
                                             "      ansible_port: 22\n      ansible_user: root\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n");
  r = RunTamrosk({"--verbose", "0", "hosts", "remove", "old"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Хоста \"old\" нет в hosts.yml: удалять нечего\n");
}

struct FileState {
  std::string bytes;
  ino_t inode = 0;
  timespec mtime = {};
};

FileState state(const std::string& path) {
  FileState s;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.inode = st.st_ino;
  s.mtime = st.st_mtim;
  if (S_ISREG(st.st_mode)) s.bytes = ReadFile(path);
  return s;
}

void expectSame(const FileState& a, const FileState& b, const std::string& what) {
  EXPECT_EQ(a.bytes, b.bytes) << what;
  EXPECT_EQ(a.inode, b.inode) << what;
  EXPECT_EQ(a.mtime.tv_sec, b.mtime.tv_sec) << what;
  EXPECT_EQ(a.mtime.tv_nsec, b.mtime.tv_nsec) << what;
}

const std::string kGroups =
    "all:\n  children:\n    eu:\n      children:\n        fra:\n          hosts:\n            web1:\n"
    "db:\n  hosts:\n    pg1:\nungrouped:\n  hosts:\n    db:\n      ansible_host: 10.0.0.5\n    x:\n";

// A host named as a group is no host to Ansible: the variables would go to
// the group and its members.
TEST(HostGroupNames, GroupNamesAreRefusedAndNothingIsWritten) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
  WriteFile(dir / "hosts.yml", kGroups);
  WriteFile(dir / "playbook.yml", "");
  WriteFile(dir / "default.host.txt", "none");
  const std::string builtin = ": так называется встроенная группа Ansible ";
  auto group = [](const std::string& name) {
    return "Недопустимое имя хоста \"" + name + "\": в hosts.yml есть группа \"" + name +
           "\", и Ansible отнёс бы переменные хоста к ней";
  };
  const struct {
    std::string name, message;
  } cases[] = {
      {"db", group("db")},
      {"eu", group("eu")},
      {"fra", group("fra")},
      {"all", "Недопустимое имя хоста \"all\"" + builtin + "\"all\""},
      {"ungrouped", "Недопустимое имя хоста \"ungrouped\"" + builtin + "\"ungrouped\""},
  };
  for (const auto& c : cases) {
    const FileState before = state(dir / "hosts.yml");
    auto r = RunTamrosk({"hosts", "add", c.name, "10.0.0.9:2222", "deploy"}, InDir(dir.path()));
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, c.message + "\n") << c.name;
    EXPECT_TRUE(r.err.starts_with("Error: " + c.message + "\nUsage:\n")) << r.err;
    expectSame(state(dir / "hosts.yml"), before, c.name);
    EXPECT_FALSE(Exists(dir / ("vars/" + c.name + ".vars.yml"))) << c.name;
  }
  // all and ungrouped are refused in an inventory that does not name them.
  WriteFile(dir / "hosts.yml", "");
  WriteFile(dir / "playbook.yml", "");
  auto r = RunTamrosk({"hosts", "add", "all", "h"}, InDir(dir.path()));
  EXPECT_EQ(r.out, "Недопустимое имя хоста \"all\"" + builtin + "\"all\"\n");
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), "");

  // A host of that name that stands already: Ansible sets its variables on
  // the group db, read before it, so the list shows none for it and the
  // group's address for its member pg1, and removing the
  // entry would take them from every member of db: refused.
  WriteFile(dir / "hosts.yml", kGroups);
  WriteFile(dir / "playbook.yml", "");
  r = RunTamrosk({"hosts", "list"}, InDir(dir.path()));
  EXPECT_EQ(r.out,
            "Хосты:\n - db [db:0] ()\n - pg1 [10.0.0.5:0] () @db\n - web1 [web1:0] () @fra\n - x [x:0] ()\n");
  WriteFile(dir / "vars/db.vars.yml", "");
  r = RunTamrosk({"hosts", "remove", "db"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out,
            "Ansible увидел бы hosts.yml после этого изменения иначе, чем задумано: у группы \"db\" "
            "изменились бы переменные; файл оставлен как был\n");
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), kGroups);
  EXPECT_TRUE(Exists(dir / "vars/db.vars.yml"));
}

// A host command changes hosts.yml and the host's variables file together
// or leaves both as they were.
TEST(HostAllOrNothing, AFailureLeavesEveryFileAsItWas) {
  const std::string inventory = "ungrouped:\n  hosts:\n    w1:\n      ansible_host: 10.0.0.1\n    w2:\n";

  {  // A host written by hand has no variables file: it goes all the same.
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
    WriteFile(dir / "hosts.yml", inventory);
    WriteFile(dir / "playbook.yml", "");
    auto r = RunTamrosk({"hosts", "remove", "w1"}, InDir(dir.path()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[warning] Файла переменных vars/w1.vars.yml нет: удалять нечего\n[info] Хост удалён\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "hosts.yml"), "ungrouped:\n  hosts:\n    w2:\n");
  }

  {  // A name the inventory does not hold: nothing goes, its variables file neither.
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
    WriteFile(dir / "hosts.yml", inventory);
    WriteFile(dir / "playbook.yml", "");
    WriteFile(dir / "vars/ghost.vars.yml", "keep: 1\n");
    const FileState hosts = state(dir / "hosts.yml"), vars = state(dir / "vars/ghost.vars.yml");
    auto r = RunTamrosk({"hosts", "remove", "ghost"}, InDir(dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Хоста \"ghost\" нет в hosts.yml: удалять нечего\n");
    EXPECT_TRUE(r.err.starts_with("Error: Хоста \"ghost\" нет в hosts.yml: удалять нечего\nUsage:\n"))
        << r.err;
    expectSame(state(dir / "hosts.yml"), hosts, "hosts.yml");
    expectSame(state(dir / "vars/ghost.vars.yml"), vars, "vars/ghost.vars.yml");
  }

  // The variables file cannot be made (this runs as root too: vars/ is no
  // directory): hosts.yml stays as it was.
  const struct {
    const char* what;
    bool file;  // vars is a regular file, else a dangling symlink
    std::string message;
  } cases[] = {
      {"vars is a file", true, "open %s/vars/w9.vars.yml: not a directory"},
      {"vars is a dangling symlink", false, "open %s/vars/w9.vars.yml: no such file or directory"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "hosts.yml", inventory);
    WriteFile(dir / "playbook.yml", "");
    if (c.file)
      WriteFile(dir / "vars", "not a directory\n");
    else
      ASSERT_EQ(::symlink("gone", (dir / "vars").c_str()), 0);
    const FileState hosts = state(dir / "hosts.yml"), vars = state(dir / "vars");
    auto r = RunTamrosk({"hosts", "add", "w9", "10.0.0.9"}, InDir(dir.path()));
    std::string message = c.message;
    message.replace(message.find("%s"), 2, dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, message + "\n") << c.what;
    expectSame(state(dir / "hosts.yml"), hosts, c.what);
    expectSame(state(dir / "vars"), vars, c.what);
  }
}

// Every refusal of the change of hosts.yml comes before the variables file
// is made: a refused add leaves hosts.yml and vars/ as they were, and says
// why in Russian. (A write-protected hosts.yml is refused so as well, but
// not when the test runs as root, for whom no file is write-protected.)
TEST(HostAllOrNothing, RefusedAddsMakeNoVariablesFile) {
  const std::string alias =
      ", и через него файл не меняется: правка изменила бы и то место, на которое он ссылается";
  const struct {
    std::string inventory;
    std::vector<std::string> groups;
    std::string message;
  } cases[] = {
      {"base: &b\n  hosts:\n    m1:\nweb: *b\n",
       {"--group", "web"},
       "yaml: line 4: вместо группы \"web\" в hosts.yml стоит псевдоним (*alias)" + alias},
      {"web:\n  hosts:\n    w1: &h {ansible_port: 1}\n    nu: *h\n",
       {},
       "yaml: line 4: вместо хоста \"nu\" в hosts.yml стоит псевдоним (*alias)" + alias},
      {"ungrouped:\n  hosts: &u\n    u1:\nx:\n  hosts: *u\n",
       {},
       "Изменение hosts.yml не сделано: таблица в строке 2 с якорем &u используется ещё и в строке 5 (*u), и "
       "правка изменила бы оба места сразу"},
      {"odd: 3\n",
       {"--group", "odd"},
       "yaml: line 1: группа \"odd\" в hosts.yml — не таблица, хост в неё не добавляется"},
      {"web:\n  hosts: h1\n",
       {"--group", "web"},
       "yaml: line 2: хосты группы \"web\" в hosts.yml записаны не таблицей, хост к ним не добавляется"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
    WriteFile(dir / "hosts.yml", c.inventory);
    WriteFile(dir / "playbook.yml", "");
    const FileState hosts = state(dir / "hosts.yml"), vars = state(dir / "vars");
    std::vector<std::string> args = {"hosts", "add", "nu", "10.0.0.9"};
    args.insert(args.end(), c.groups.begin(), c.groups.end());
    auto r = RunTamrosk(args, InDir(dir.path()));
    EXPECT_EQ(r.status, 1) << c.inventory;
    EXPECT_EQ(r.out, c.message + "\n") << c.inventory;
    EXPECT_FALSE(Exists(dir / "vars/nu.vars.yml")) << c.inventory;
    expectSame(state(dir / "hosts.yml"), hosts, c.inventory);
    expectSame(state(dir / "vars"), vars, c.inventory);
  }
  if (::geteuid() == 0) return;
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
  WriteFile(dir / "hosts.yml", "ungrouped:\n  hosts:\n    w1:\n");
  WriteFile(dir / "playbook.yml", "");
  ASSERT_EQ(::chmod((dir / "hosts.yml").c_str(), 0444), 0);
  auto r = RunTamrosk({"hosts", "add", "nu", "10.0.0.9"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "open " + (dir / "hosts.yml") + ": permission denied\n");
  EXPECT_FALSE(Exists(dir / "vars/nu.vars.yml"));
}

}  // namespace
