// Inventories and playbooks in shapes the tool once refused or rewrote:
// empty roots and plays, files without content, collections shared through
// an anchor. Run through the built program, as the operator runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::InDir;
using testing_support::ReadFile;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kN1 =
    "ungrouped:\n  hosts:\n    n1:\n      ansible_host: 10.0.0.1\n      ansible_port: 2222\n"
    "      ansible_user: deploy\n      ansible_python_interpreter: /usr/bin/python3\n";

// True for directories as well as files, which the tests need for both. Any failure of stat counts
// as absent, not just a missing name.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Adds a host to each shape and then removes it, comparing the whole file after both steps.
// Comments and document markers must survive; the group created for the host stays behind as an
// empty one.
TEST(DocumentShapes, InventoriesWithoutContentKeepTheirBytes) {
  struct Shape {
    const char* what;
    std::string before;
    std::string added;    // after hosts add n1
    std::string removed;  // after hosts remove n1 then
  };
  // New text goes after leading comments and "---" but before a closing "...". In the CRLF shape
  // it takes over the file's line ends and still leaves the last line without one. A file of no
  // bytes gets the tool's header first, whereas one with just a comment or a marker does not.
  const std::vector<Shape> shapes = {
      {"{}", "{}\n", kN1, "ungrouped:\n  hosts: {}\n"},
      {"comments only", "# lab hosts\n# none yet\n", "# lab hosts\n# none yet\n" + kN1,
       "# lab hosts\n# none yet\nungrouped:\n  hosts: {}\n"},
      {"--- only", "---\n", "---\n" + kN1, "---\nungrouped:\n  hosts: {}\n"},
      {"ended by ...", "---\n# later\n...\n", "---\n# later\n" + kN1 + "...\n",
       "---\n# later\nungrouped:\n  hosts: {}\n...\n"},
      {"CRLF without a final line feed", "# lab\r\n---",
       "# lab\r\n---\r\nungrouped:\r\n  hosts:\r\n    n1:\r\n      ansible_host: 10.0.0.1\r\n"
       "      ansible_port: 2222\r\n      ansible_user: deploy\r\n"
       "      ansible_python_interpreter: /usr/bin/python3",
       "# lab\r\n---\r\nungrouped:\r\n  hosts: {}"},
      {"no bytes at all", "", "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n" + kN1,
       "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\nungrouped:\n  hosts: {}\n"},
  };
  // Each shape gets a fresh directory, so neither the inventory nor the variables file of n1
  // carries over from the shape before.
  for (const Shape& s : shapes) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
    WriteFile(dir / "hosts.yml", s.before);
    WriteFile(dir / "playbook.yml", "");
    auto added =
        RunTamrosk({"--verbose", "0", "hosts", "add", "n1", "10.0.0.1:2222", "deploy"}, InDir(dir.path()));
    EXPECT_EQ(added.status, 0) << s.what << added.out << added.err;
    EXPECT_EQ(ReadFile(dir / "hosts.yml"), s.added) << s.what;
    // Works on the file the add has just left, so a failed add will usually show up here a second
    // time.
    auto removed = RunTamrosk({"--verbose", "0", "hosts", "remove", "n1"}, InDir(dir.path()));
    EXPECT_EQ(removed.status, 0) << s.what << removed.out << removed.err;
    EXPECT_EQ(ReadFile(dir / "hosts.yml"), s.removed) << s.what;
  }
}

TEST(DocumentShapes, EmptiedCollectionsTheOperatorWroteComeBack) {
  // The group exists but has no value, and must return to exactly that. An "ungrouped" the tool
  // created itself is instead left with "hosts: {}", as the test above expects.
  const std::string inventory = "# lab\nungrouped:  # hand-made hosts go here\nweb:\n  hosts:\n    w1:\n";
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "roles").c_str(), 0755), 0);
  WriteFile(dir / "hosts.yml", inventory);
  WriteFile(dir / "playbook.yml", "");
  // The status must be asserted: a command that failed without writing would leave the file as it
  // was, and the comparison after the removal would pass for the wrong reason.
  ASSERT_EQ(RunTamrosk({"hosts", "add", "n1", "10.0.0.1:2222", "deploy"}, InDir(dir.path())).status, 0);
  ASSERT_EQ(RunTamrosk({"hosts", "remove", "n1"}, InDir(dir.path())).status, 0);
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), inventory);

  // The list is written in brackets with a comment behind it. The new role has to go inside the
  // brackets on the same line, and taking it out must give back "[]" with the comment in place.
  const std::string playbook = "- hosts: all\n  become: true\n  roles: [] # none yet\n";
  WriteFile(dir / "playbook.yml", playbook);
  ASSERT_EQ(RunTamrosk({"role", "create", "zz"}, InDir(dir.path())).status, 0);
  EXPECT_EQ(ReadFile(dir / "playbook.yml"), "- hosts: all\n  become: true\n  roles: [zz] # none yet\n");
  ASSERT_EQ(RunTamrosk({"role", "remove", "zz"}, InDir(dir.path())).status, 0);
  EXPECT_EQ(ReadFile(dir / "playbook.yml"), playbook);
}

TEST(DocumentShapes, AnEmptyPlayGetsItsRoles) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "roles").c_str(), 0755), 0);
  // The play is an empty pair of braces. Adding a role replaces the braces with a block list under
  // "roles", and the comment above stays.
  WriteFile(dir / "playbook.yml", "# site\n- {}\n");
  WriteFile(dir / "hosts.yml", "");
  auto created = RunTamrosk({"--verbose", "0", "role", "create", "r"}, InDir(dir.path()));
  EXPECT_EQ(created.status, 0) << created.out << created.err;
  EXPECT_EQ(ReadFile(dir / "playbook.yml"), "# site\n- roles:\n    - r\n");
  EXPECT_TRUE(exists(dir / "roles/r/tasks/main.yml"));
}

// A collection that an alias refers to: changing it would change the place
// of the alias too. Refused, with nothing written and no role left behind.
TEST(DocumentShapes, SharedCollectionsAreRefusedAndNothingStays) {
  const std::string playbook = "- hosts: web\n  roles: &r [a, b]\n- hosts: db\n  roles: *r\n";
  const std::string rolesError =
      "Изменение playbook.yml не сделано: список в строке 2 с якорем &r используется ещё и в строке 4 (*r), "
      "и правка изменила бы оба места сразу";
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "roles").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
  WriteFile(dir / "playbook.yml", playbook);
  WriteFile(dir / "hosts.yml", "");
  // Twice: a refusal leaves no directory that would turn the next create
  // into a mere warning.
  for (int i = 0; i < 2; ++i) {
    auto created = RunTamrosk({"--verbose", "0", "role", "create", "zz"}, InDir(dir.path()));
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.out, rolesError + "\n");
    // rfind with position 0 can match at the very start only, so this is a prefix test. The text
    // after the message is left unchecked.
    EXPECT_EQ(created.err.rfind("Error: " + rolesError + "\n", 0), 0u) << created.err;
    EXPECT_EQ(ReadFile(dir / "playbook.yml"), playbook);
    EXPECT_FALSE(exists(dir / "roles/zz"));
  }

  const std::string inventory = "ungrouped: {hosts: &h {a: {ansible_host: 10.0.0.1}}}\nweb: {hosts: *h}\n";
  WriteFile(dir / "hosts.yml", inventory);
  auto added = RunTamrosk({"--verbose", "0", "hosts", "add", "b", "10.0.0.2"}, InDir(dir.path()));
  EXPECT_EQ(added.status, 1);
  EXPECT_EQ(
      added.out,
      "Изменение hosts.yml не сделано: таблица в строке 1 с якорем &h используется ещё и в строке 2 (*h), "
      "и правка изменила бы оба места сразу\n");
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), inventory);
}

}  // namespace
