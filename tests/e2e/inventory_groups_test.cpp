// The host commands on inventories of real shape: hosts stand under all,
// under top-level groups and under children at any depth, and the commands
// see and edit each host where it stands.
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

// One inventory with what four commands must make of it. Removal and addition are both measured
// from the unchanged inventory, not one after the other.
struct Shape {
  const char* what;
  std::string inventory;
  // A line reads name [address:port] (user) @group. The address falls back to the host name, the
  // port to 0 and the user to nothing, and ungrouped gets no @. So web1 under all with
  // ansible_host a and no port is "web1 [a:0] () @all *", the star marking the default host.
  std::string list;        // hosts list (default host "web1")
  std::string completion;  // __complete hosts remove ""
  // Removal takes the host out of each group that lists it, and a hosts key left empty by that
  // goes with it: web1 alone in web leaves "web:". A hosts key that was empty beforehand stays.
  std::string removed;     // the file after hosts remove <remove>
  std::string remove;
  // An update rewrites values in place, keeps other keys, comments and the flow or block style,
  // and appends the missing keys. Where a host stands in two groups, keys already present change
  // in both places and missing ones go to the first.
  std::string updated;  // the file after hosts add <update> 10.0.0.9:2222 deploy
  std::string update;
};

// The block that a host new to the inventory gets; with no group named, it lands in an ungrouped
// group added at the end.
const std::string kNewX =
    "    x:\n"
    "      ansible_host: 10.0.0.9\n"
    "      ansible_port: 2222\n"
    "      ansible_user: deploy\n"
    "      ansible_python_interpreter: /usr/bin/python3\n";

TEST(InventoryShapesTable, ListCompletionRemoveAndAdd) {
  // Hosts come out sorted by name, whatever their order in the file. A host in two groups appears
  // once, with the first group's name and the later group's values: ports 1 and then 2 give "web1
  // [web1:2] () @web".
  const std::vector<Shape> shapes = {
      {"only ungrouped: as before",
       "ungrouped:\n  hosts:\n    web1: {ansible_host: a, ansible_port: 22}\n    db:\n",
       "Хосты:\n - db [db:0] ()\n - web1 [a:22] () *\n", "db\nweb1\n:0\n",
       "ungrouped:\n  hosts:\n    web1: {ansible_host: a, ansible_port: 22}\n", "db",
       "ungrouped:\n  hosts:\n    web1: {ansible_host: 10.0.0.9, ansible_port: 2222, ansible_user: deploy, "
       "ansible_python_interpreter: /usr/bin/python3}\n    db:\n",
       "web1"},
      {"all.hosts", "all:\n  hosts:\n    web1:\n      ansible_host: a   # front\n      app: x\n    db: ~\n",
       "Хосты:\n - db [db:0] () @all\n - web1 [a:0] () @all *\n", "db\nweb1\n:0\n",
       "all:\n  hosts:\n    web1:\n      ansible_host: a   # front\n      app: x\n", "db",
       "all:\n  hosts:\n    web1:\n      ansible_host: 10.0.0.9   # front\n      app: x\n      ansible_port: "
       "2222\n"
       "      ansible_user: deploy\n      ansible_python_interpreter: /usr/bin/python3\n    db: ~\n",
       "web1"},
      {"top-level groups and a new host",
       "web:\n  hosts:\n    web1:\n    web2:\n  vars: {tier: front}\ndb:\n  hosts:\n    db1:\n",
       "Хосты:\n - db1 [db1:0] () @db\n - web1 [web1:0] () @web *\n - web2 [web2:0] () @web\n",
       "db1\nweb1\nweb2\n:0\n", "web:\n  hosts:\n    web1:\n  vars: {tier: front}\ndb:\n  hosts:\n    db1:\n",
       "web2",
       "web:\n  hosts:\n    web1:\n    web2:\n  vars: {tier: front}\ndb:\n  hosts:\n    db1:\nungrouped:\n  "
       "hosts:\n" +
           kNewX,
       "x"},
      {"children three deep; the group of the first definition",
       "all:\n  children:\n    eu:\n      children:\n        de:\n          children:\n            fra:\n    "
       "          hosts:\n"
       "                web1: {ansible_user: ops}\n",
       "Хосты:\n - web1 [web1:0] (ops) @fra *\n", "web1\n:0\n",
       "all:\n  children:\n    eu:\n      children:\n        de:\n          children:\n            fra:\n",
       "web1",
       "all:\n  children:\n    eu:\n      children:\n        de:\n          children:\n            fra:\n    "
       "          hosts:\n"
       "                web1: {ansible_user: deploy, ansible_host: 10.0.0.9, ansible_port: 2222, "
       "ansible_python_interpreter: /usr/bin/python3}\n",
       "web1"},
      {"a host in two groups is one host: the later port counts; remove takes both, add sets the port in "
       "both and the rest in the first",
       "web:\n  hosts:\n    web1: {ansible_port: 1}\nprod:\n  hosts:\n    web1: {ansible_port: 2}\n    db:\n",
       "Хосты:\n - db [db:0] () @prod\n - web1 [web1:2] () @web *\n", "db\nweb1\n:0\n",
       "web:\nprod:\n  hosts:\n    db:\n", "web1",
       "web:\n  hosts:\n    web1: {ansible_port: 2222, ansible_host: 10.0.0.9, ansible_user: deploy, "
       "ansible_python_interpreter: /usr/bin/python3}\nprod:\n  hosts:\n    web1: {ansible_port: 2222}\n    "
       "db:\n",
       "web1"},
      {"a host in ungrouped and in a group: the group's later address counts and changes too",
       "ungrouped:\n  hosts:\n    web1: {ansible_host: u}\n    a:\nweb:\n  hosts:\n    web1: {ansible_host: "
       "g}\n",
       "Хосты:\n - a [a:0] ()\n - web1 [g:0] () *\n", "a\nweb1\n:0\n", "ungrouped:\n  hosts:\n    a:\nweb:\n",
       "web1",
       "ungrouped:\n  hosts:\n    web1: {ansible_host: 10.0.0.9, ansible_port: 2222, ansible_user: deploy, "
       "ansible_python_interpreter: /usr/bin/python3}\n    a:\nweb:\n  hosts:\n    web1: {ansible_host: "
       "10.0.0.9}\n",
       "web1"},
      {"a flow-style group", "web: {hosts: {web1: {ansible_host: a}, web2: ~}, vars: {x: 1}}\n",
       "Хосты:\n - web1 [a:0] () @web *\n - web2 [web2:0] () @web\n", "web1\nweb2\n:0\n",
       "web: {hosts: {web1: {ansible_host: a}}, vars: {x: 1}}\n", "web2",
       "web: {hosts: {web1: {ansible_host: a}, web2: {ansible_host: 10.0.0.9, ansible_port: 2222, "
       "ansible_user: deploy, "
       "ansible_python_interpreter: /usr/bin/python3}}, vars: {x: 1}}\n",
       "web2"},
      {"an empty group", "web:\n  hosts:\ndb:\n  hosts:\n    db1:\n", "Хосты:\n - db1 [db1:0] () @db\n",
       "db1\n:0\n", "web:\n  hosts:\ndb:\n", "db1",
       "web:\n  hosts:\ndb:\n  hosts:\n    db1:\n      ansible_host: 10.0.0.9\n      ansible_port: 2222\n"
       "      ansible_user: deploy\n      ansible_python_interpreter: /usr/bin/python3\n",
       "db1"},
  };
  for (const Shape& s : shapes) {
    // A directory for each row keeps files of one shape, such as the vars file below, away from
    // the next.
    TempDir dir;
    WriteFile(dir / "hosts.yml", s.inventory);
    WriteFile(dir / "playbook.yml", "");
    // web1 is the default in every row, including the last, whose inventory has no web1 and whose
    // list therefore has no star.
    WriteFile(dir / "default.host.txt", "web1");
    ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
    auto list = RunTamrosk({"hosts", "list"}, InDir(dir.path()));
    EXPECT_EQ(list.out, s.list) << s.what;
    EXPECT_EQ(list.status, 0) << s.what << list.err;
    auto completion = RunTamrosk({"__complete", "hosts", "remove", ""}, InDir(dir.path()));
    EXPECT_EQ(completion.out, s.completion) << s.what;

    // Removal is tried with a vars file of the host in place; the vars directory had to be made
    // first.
    WriteFile(dir / ("vars/" + s.remove + ".vars.yml"), "");
    auto removed = RunTamrosk({"--verbose", "0", "hosts", "remove", s.remove}, InDir(dir.path()));
    EXPECT_EQ(removed.status, 0) << s.what << removed.out << removed.err;
    EXPECT_EQ(ReadFile(dir / "hosts.yml"), s.removed) << s.what;

    // Removal has rewritten hosts.yml, so the starting files are put back; otherwise add would
    // work on the shorter inventory.
    WriteFile(dir / "hosts.yml", s.inventory);
    WriteFile(dir / "playbook.yml", "");
    auto added = RunTamrosk({"--verbose", "0", "hosts", "add", s.update, "10.0.0.9:2222", "deploy"},
                            InDir(dir.path()));
    EXPECT_EQ(added.status, 0) << s.what << added.out << added.err;
    EXPECT_EQ(ReadFile(dir / "hosts.yml"), s.updated) << s.what;
  }
}

TEST(InventoryShapesTable, GroupCyclesAreRefusedAndDeepGroupsEdited) {
  TempDir dir;
  // A loop is refused in Ansible's words, by the list as by the graph.
  WriteFile(dir / "hosts.yml", "a:\n  children:\n    b:\nb:\n  children:\n    a:\n");
  WriteFile(dir / "playbook.yml", "");
  const std::string loop =
      "Ansible не примет hosts.yml как инвентарь: строка 6: группа \"a\" в children группы \"b\" замыкает "
      "круг: \"b\" уже входит в неё\n";
  for (const char* command : {"list", "graph"}) {
    auto r = RunTamrosk({"hosts", command}, InDir(dir.path()));
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.out, loop) << command;
  }

  // Each pass adds a children key at indent and the next group two columns deeper, then moves
  // indent four columns on. The first pass indents g1 by 4 spaces; after 70 passes indent is 2 +
  // 70 * 4 = 282 spaces, right for a key of g70, which itself is indented by 280.
  std::string deep = "g0:\n";
  std::string indent = "  ";
  for (int i = 1; i <= 70; ++i) {
    deep += indent + "children:\n" + indent + "  g" + std::to_string(i) + ":\n";
    indent += "    ";
  }
  // Ansible reads groups nested that deep, and so do the views and the
  // edits, which splice where its reading found the groups.
  WriteFile(dir / "hosts.yml", deep);
  auto r = RunTamrosk({"__complete", "hosts", "remove", ""}, InDir(dir.path()));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ":0\n");
  ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
  // Port and user are left out here, so the expected entry has port 22 and user root.
  r = RunTamrosk({"--verbose", "0", "hosts", "add", "x", "10.0.0.9", "--group", "g70"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 0) << r.out;
  // The name line has no indentation of its own because the check below puts it in; the variables
  // stand at 286 spaces, four past the hosts key.
  const std::string x = "x:\n" + indent + "    ansible_host: 10.0.0.9\n" + indent + "    ansible_port: 22\n" +
                        indent + "    ansible_user: root\n" + indent +
                        "    ansible_python_interpreter: /usr/bin/python3\n";
  // Nothing above the new lines may change: the expected file is the old text with a hosts key
  // appended inside g70.
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), deep + indent + "hosts:\n" + indent + "  " + x);
}

}  // namespace
