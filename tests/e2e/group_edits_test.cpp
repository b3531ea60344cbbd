// Group memberships through the built program: hosts add --group puts a
// host where the operator keeps the group, hosts remove --group takes it
// out of the groups named only, hosts list --group lists what Ansible
// counts in a group; every byte the edit does not name stays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::InDir;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kFull =
    "      ansible_host: 10.0.0.9\n      ansible_port: 2222\n      ansible_user: deploy\n"
    "      ansible_python_interpreter: /usr/bin/python3\n";

// kFull moved right by extra spaces.
std::string full(size_t extra) {
  // A group nested deeper needs its fields deeper: under all.children the host stands at column 8,
  // so full(4) puts the fields at 10; for the fra table three levels down the host is at 16 and
  // full(12) gives 18.
  std::string out, pad(extra, ' ');
  size_t from = 0;
  // Relies on kFull ending in a newline. Without one, find would give npos, nl + 1 would wrap to
  // 0, and the loop would start over from the first line without end.
  while (from < kFull.size()) {
    size_t nl = kFull.find('\n', from);
    out += pad + kFull.substr(from, nl + 1 - from);
    from = nl + 1;
  }
  return out;
}

// A fresh project directory for one case: the inventory under test and the other files the
// commands run beside. Each case builds its own, so no edit carries over into the next.
struct Space {
  TempDir dir;
  explicit Space(const std::string& hosts) {
    WriteFile(dir / "hosts.yml", hosts);
    WriteFile(dir / "playbook.yml", "");
    // No inventory here has a host called none, so no host is the default unless a test overwrites
    // this file, as the list test does.
    WriteFile(dir / "default.host.txt", "none");
    // The commands find vars/ already there, so a variables file can be made in it. EXPECT rather
    // than ASSERT, because gtest's fatal assertions return from the function and cannot be used in
    // a constructor.
    EXPECT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
  }
  // Takes args by value: the global option is put in front of the copy, and the case table's own
  // args keep the host name at index 2, which some checks read afterwards.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--verbose", "0"});
    return RunTamrosk(args, InDir(dir.path()));
  }
  // Reads the file from disk on each call, so a comparison sees the exact bytes the program left,
  // line ends and comments included.
  std::string hosts() { return ReadFile(dir / "hosts.yml"); }
};

// One inventory edit: before and after are whole files compared byte for byte, and what labels a
// failure. args is the full command without the global option; the flow-brackets test leaves it
// empty, since it runs one fixed command.
struct Edit {
  const char* what;
  std::string before;
  std::vector<std::string> args;
  std::string after;
};

TEST(GroupEdits, AddPutsTheHostWhereTheGroupIsKept) {
  // web1 and web3 leave a gap, so web2 has to be inserted between two entries instead of appended,
  // and before the group's vars.
  const std::string top =
      "web:\n  hosts:\n    web1:\n    web3:\n  vars:\n    tier: front\ndb:\n  hosts:\n    db1:\n";
  // Here db has vars but no hosts key, so an add has to create the table as well as the entry.
  const std::string under =
      "all:\n  children:\n    web:\n      hosts:\n        web1: {ansible_port: 1}\n    db:\n      vars: {x: "
      "1}\n";
  // fra stands twice: bare directly under all.children, and with a host table inside de. Only the
  // second may receive the host.
  const std::string deep =
      "all:\n  children:\n    fra:\n    eu:\n      children:\n        de:\n          children:\n            "
      "fra:\n"
      "              hosts:\n                f1:\n";
  const std::string flow = "web: {hosts: {web1: ~}, vars: {y: 2}}\n";
  // With several groups named, the fields go to one entry and the rest are bare, so each value is
  // written once. For web,db a new web2 gets its four fields under web and only a key under db.
  // For web1, which exists, port 1 becomes 2222 in place and the three missing fields are appended
  // inside its braces.
  const Edit edits[] = {
      {"a new host in host-name order, a bare member of the second group",
       top,
       {"hosts", "add", "web2", "10.0.0.9:2222", "deploy", "--group", "web,db"},
       "web:\n  hosts:\n    web1:\n    web2:\n" + full(0) +
           "    web3:\n  vars:\n    tier: front\ndb:\n  hosts:\n"
           "    db1:\n    web2:\n"},
      {"a new group at the top level, in the block form of its siblings",
       top,
       {"hosts", "add", "n1", "10.0.0.9:2222", "deploy", "--group", "new_group"},
       top + "new_group:\n  hosts:\n    n1:\n" + full(0)},
      {"a name of any script",
       top,
       {"hosts", "add", "n1", "10.0.0.9:2222", "deploy", "--group", "группа"},
       top + "группа:\n  hosts:\n    n1:\n" + full(0)},
      {"a new group under all.children; a group with vars only gets hosts",
       under,
       {"hosts", "add", "n1", "10.0.0.9:2222", "deploy", "--group", "db,fresh"},
       "all:\n  children:\n    web:\n      hosts:\n        web1: {ansible_port: 1}\n    db:\n      vars: {x: "
       "1}\n"
       "      hosts:\n        n1:\n" +
           full(4) + "    fresh:\n      hosts:\n        n1:\n"},
      {"a host that stands already: fields where they are, bare entries elsewhere",
       under,
       {"hosts", "add", "web1", "10.0.0.9:2222", "deploy", "--group", "web,db"},
       "all:\n  children:\n    web:\n      hosts:\n        web1: {ansible_port: 2222, ansible_host: "
       "10.0.0.9, "
       "ansible_user: deploy, ansible_python_interpreter: /usr/bin/python3}\n    db:\n      vars: {x: 1}\n"
       "      hosts:\n        web1:\n"},
      {"three deep: the place with a host table, not the bare reference",
       deep,
       {"hosts", "add", "f0", "10.0.0.9:2222", "deploy", "--group", "fra"},
       "all:\n  children:\n    fra:\n    eu:\n      children:\n        de:\n          children:\n            "
       "fra:\n"
       "              hosts:\n                f0:\n" +
           full(12) + "                f1:\n"},
      {"a flow group",
       flow,
       {"hosts", "add", "web0", "10.0.0.9:2222", "deploy", "--group", "web"},
       "web: {hosts: {web0: {ansible_host: 10.0.0.9, ansible_port: 2222, ansible_user: deploy, "
       "ansible_python_interpreter: /usr/bin/python3}, web1: ~}, vars: {y: 2}}\n"},
      {"all: all's own hosts",
       top,
       {"hosts", "add", "n1", "10.0.0.9:2222", "deploy", "--group", "all"},
       top + "all:\n  hosts:\n    n1:\n" + full(0)},
      {"an empty mapping takes every new group",
       "{}\n",
       {"hosts", "add", "n1", "10.0.0.9:2222", "deploy", "--group", "web,db"},
       "web:\n  hosts:\n    n1:\n" + full(0) + "db:\n  hosts:\n    n1:\n"},
      {"comments stay, the groups follow",
       "# lab\n---\n",
       {"hosts", "add", "n1", "10.0.0.9:2222", "deploy", "--group", "web,db"},
       "# lab\n---\nweb:\n  hosts:\n    n1:\n" + full(0) + "db:\n  hosts:\n    n1:\n"},
      {"ungrouped alone is the inventory's own table",
       top,
       {"hosts", "add", "n1", "10.0.0.9:2222", "deploy", "--group", "ungrouped"},
       top + "ungrouped:\n  hosts:\n    n1:\n" + full(0)},
  };
  for (const Edit& e : edits) {
    Space space(e.before);
    RunResult r = space.run(e.args);
    EXPECT_EQ(r.status, 0) << e.what << r.out << r.err;
    EXPECT_EQ(space.hosts(), e.after) << e.what;
    // args[2] is the host name in hosts add NAME, so every case must keep that position. The file
    // is expected for web1 too, which was in the inventory before the add but had no variables
    // file.
    EXPECT_TRUE(testing_support::Exists(space.dir / ("vars/" + e.args[2] + ".vars.yml"))) << e.what;
  }
}

TEST(GroupEdits, RemoveTakesTheHostOutOfTheNamedGroupsOnly) {
  // What must survive is the value Ansible would have used. With web's h holding a: 1, b: 2 and
  // db's h holding b: 3, the later b wins, so only a moves and db ends as {b: 3, a: 1}. Where web
  // lists h twice, the first entry's a: 1 never counted, so only b: 2 moves. A block table left
  // empty loses its hosts key, while the group's key stays.
  const Edit edits[] = {
      {"its fields go to the remaining entry first",
       "web:\n  hosts:\n    h: {ansible_port: 2201, color: blue}\n    w1:\ndb:\n  hosts:\n    h:\n    d1:\n",
       {"hosts", "remove", "h", "--group", "web"},
       "web:\n  hosts:\n    w1:\ndb:\n  hosts:\n    h:\n      ansible_port: 2201\n      color: blue\n    "
       "d1:\n"},
      {"a later definition that sets a variable keeps it; the group keeps its vars",
       "web:\n  hosts:\n    h: {a: 1, b: 2}\n  vars: {v: 1}\ndb:\n  hosts:\n    h: {b: 3}\n",
       {"hosts", "remove", "h", "--group", "web"},
       "web:\n  vars: {v: 1}\ndb:\n  hosts:\n    h: {b: 3, a: 1}\n"},
      {"out of ungrouped; a group left bare keeps its key",
       "ungrouped:\n  hosts:\n    h: {ansible_host: u}\n    k:\nweb:\n  hosts:\n    h:\n",
       {"hosts", "remove", "h", "--group", "ungrouped"},
       "ungrouped:\n  hosts:\n    k:\nweb:\n  hosts:\n    h:\n      ansible_host: u\n"},
      {"a key twice in one table: the entry Ansible drops goes too",
       "web:\n  hosts:\n    h: {a: 1}\n    w:\n    h: {b: 2}\ndb:\n  hosts:\n    h:\n",
       {"hosts", "remove", "h", "--group", "web"},
       "web:\n  hosts:\n    w:\ndb:\n  hosts:\n    h:\n      b: 2\n"},
      {"two groups at once",
       "a:\n  hosts:\n    h:\nb:\n  hosts:\n    h:\nc:\n  hosts:\n    h:\n",
       {"hosts", "remove", "h", "--group", "a,c"},
       "a:\nb:\n  hosts:\n    h:\nc:\n"},
  };
  for (const Edit& e : edits) {
    Space space(e.before);
    // Every case removes h, so one fixed path serves them all. The content is not empty, so the
    // later check would notice a rewritten file as well as a deleted one.
    WriteFile(space.dir / "vars/h.vars.yml", "x: 1\n");
    RunResult r = space.run(e.args);
    EXPECT_EQ(r.status, 0) << e.what << r.out << r.err;
    EXPECT_EQ(space.hosts(), e.after) << e.what;
    // The host stays, and its variables file with it.
    EXPECT_EQ(ReadFile(space.dir / "vars/h.vars.yml"), "x: 1\n") << e.what;
  }
  // Its last groups named: the host goes, its variables file too.
  Space space("a:\n  hosts:\n    h:\nb:\n  vars: {x: 1}\n  hosts:\n    h:\n");
  // Only the existence of this file is checked afterwards, so empty content is enough.
  WriteFile(space.dir / "vars/h.vars.yml", "");
  // The groups are named in the reverse of their file order; the outcome must depend on which
  // groups are named, not on their order.
  RunResult r = space.run({"hosts", "remove", "h", "--group", "b,a"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Both groups outlive their last host: a as a bare key, b with its vars untouched.
  EXPECT_EQ(space.hosts(), "a:\nb:\n  vars: {x: 1}\n");
  EXPECT_FALSE(testing_support::Exists(space.dir / "vars/h.vars.yml"));
}

TEST(GroupEdits, RefusalsNameWhatTheyRefuseAndWriteNothing) {
  // w1 is listed directly in web and in db, while f1 reaches web only through its child front.
  // That separates three refusals: not a member, a member only through a subgroup, and no such
  // group.
  const std::string inv =
      "all:\n  children:\n    web:\n      children:\n        front:\n          hosts:\n            f1:\n"
      "      hosts:\n        w1:\n    db:\n      hosts:\n        w1:\n";
  struct Refused {
    std::vector<std::string> args;
    std::string message;
  };
  // Two cases pair a good group with a bad one: web,9g for add and web,nope for remove. Since w1
  // really is in web, an edit made group by group would already have changed the file before
  // reaching nope; the whole list has to be checked first.
  const Refused cases[] = {
      {{"hosts", "add", "n", "h", "--group", "new-group"},
       "Недопустимое имя группы \"new-group\": Ansible принимает в имени группы только буквы, цифры и \"_\", "
       "и "
       "имя не может начинаться с цифры"},
      {{"hosts", "add", "n", "h", "--group", "web,9g"},
       "Недопустимое имя группы \"9g\": Ansible принимает в имени группы только буквы, цифры и \"_\", и имя "
       "не "
       "может начинаться с цифры"},
      {{"hosts", "add", "n", "h", "--group", "f1"},
       "Недопустимое имя группы \"f1\": в hosts.yml так называется хост \"f1\", и Ansible не отличил бы "
       "группу от "
       "него"},
      {{"hosts", "remove", "w1", "--group", "front"}, "Хоста \"w1\" нет в группе \"front\""},
      {{"hosts", "remove", "f1", "--group", "web"},
       "Хост \"f1\" входит в группу \"web\" только через её подгруппы (children): уберите его из них"},
      {{"hosts", "remove", "w1", "--group", "nope"}, "Группы \"nope\" нет в hosts.yml"},
      {{"hosts", "remove", "w1", "--group", "web,nope"}, "Группы \"nope\" нет в hosts.yml"},
      {{"hosts", "list", "--group", "nope"}, "Группы \"nope\" нет в hosts.yml"},
  };
  for (const Refused& c : cases) {
    Space space(inv);
    RunResult r = space.run(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, c.message + "\n");
    // Compares only the first line of stderr, newline included, and leaves what follows unchecked.
    // If there were no newline, npos + 1 would be 0, the substring empty, and the check would fail
    // as it should.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "Error: " + c.message + "\n");
    EXPECT_EQ(space.hosts(), inv) << c.message;
    // n is the host that the add cases name.
    EXPECT_FALSE(testing_support::Exists(space.dir / "vars/n.vars.yml")) << c.message;
  }
  // Host a stands only in all's own table, so Ansible counts it in ungrouped although ungrouped's
  // table has no entry for it. There is nothing to delete there, and the refusal says so instead
  // of reporting that a is not a member.
  Space implicit("ungrouped:\n  hosts:\n    u:\nall:\n  hosts:\n    a:\n");
  RunResult r = implicit.run({"hosts", "remove", "a", "--group", "ungrouped"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "Хост \"a\" входит в группу 'ungrouped' неявно, потому что не входит ни в одну другую группу: убирать "
      "его оттуда нечем\n");
}

// A site the edit would change that the file reaches through a merge key
// is refused where the edit is planned, by one rule: the change would also
// change the mapping merged in.
TEST(GroupEdits, SitesReachedThroughAMergeKeyAreRefusedBeforeAnythingIsWritten) {
  // %s takes the name of the part that was merged in, in the genitive case that the Russian
  // sentence needs.
  const std::string merged =
      "часть %s в hosts.yml взята слиянием (<<), и через него файл не меняется: "
      "правка изменила бы и то место, откуда она взята";
  // Works on a copy of the template, so every case can fill it anew. The line given is not always
  // that of the merge key: in the first case it is 6, where <<: *b stands, but in the second it is
  // 3, inside the anchored mapping, while the merge key is on 7.
  auto message = [&](const std::string& line, const std::string& what) {
    std::string m = merged;
    m.replace(m.find("%s"), 2, what);
    return "yaml: line " + line + ": " + m;
  };
  struct Refused {
    std::string inv;
    std::vector<std::string> args;
    std::string message;
  };
  // Both commands are covered, with and without --group. The third case merges through a key
  // tagged !!merge instead of written <<, and must be refused just the same. In the last, w1 also
  // stands in db, so the merge is the only reason left to refuse.
  const Refused cases[] = {
      {"base: &b\n  hosts:\n    m1:\n      ansible_host: 10.0.0.1\nweb:\n  <<: *b\n",
       {"hosts", "add", "x", "10.0.0.9", "--group", "web"},
       message("6", "таблицы хостов группы \"web\"")},
      {"c: &c\n  web:\n    hosts:\n      w1:\nall:\n  children:\n    <<: *c\n",
       {"hosts", "add", "w2", "10.0.0.9", "--group", "web"},
       message("3", "группы \"web\"")},
      {"g: &g\n  hosts:\n    w1:\nweb: {!!merge x: *g}\n",
       {"hosts", "remove", "w1"},
       message("1", "группы \"web\" хоста \"w1\"")},
      {"g: &g\n  hosts:\n    w1:\nweb: {<<: *g}\ndb:\n  hosts:\n    w1:\n",
       {"hosts", "remove", "w1", "--group", "web"},
       message("3", "таблицы хостов группы \"web\"")},
  };
  for (const Refused& c : cases) {
    Space space(c.inv);
    RunResult r = space.run(c.args);
    EXPECT_EQ(r.status, 1) << c.inv;
    EXPECT_EQ(r.out, c.message + "\n") << c.inv;
    EXPECT_EQ(space.hosts(), c.inv);
    // args[2] is the host name for both add and remove.
    EXPECT_FALSE(testing_support::Exists(space.dir / ("vars/" + c.args[2] + ".vars.yml"))) << c.inv;
  }
}

TEST(GroupEdits, ListCountsTheHostsAnsibleCountsInTheGroup) {
  Space space(
      "all:\n  hosts:\n    a1:\n  children:\n    web:\n      hosts:\n        w2:\n        w10:\n      "
      "children:\n"
      "        front:\n          hosts:\n            f1: {ansible_host: 10.0.0.1, ansible_port: 22}\n    "
      "db:\n"
      "      hosts:\n        w2:\nungrouped:\n  hosts:\n    u1:\n    w2:\n");
  // Replaces the none that Space wrote, so w2 is the default host and gets the * at the end of its
  // line.
  WriteFile(space.dir / "default.host.txt", "w2");
  struct Listed {
    std::string group;
    std::string out;
  };
  // Membership includes child groups, so web lists front's f1. The order is numeric-aware: w2
  // before w10. The @ names the first group in the file that holds the host, not the one asked
  // for, so db still shows w2 as @web. ungrouped takes in a1, which only all holds, and leaves out
  // w2, which its table lists but web holds too. A host without an address shows its own name, and
  // one without a port shows 0.
  const Listed cases[] = {
      {"web", "Хосты:\n - f1 [10.0.0.1:22] () @front\n - w2 [w2:0] () @web *\n - w10 [w10:0] () @web\n"},
      {"front", "Хосты:\n - f1 [10.0.0.1:22] () @front\n"},
      {"db", "Хосты:\n - w2 [w2:0] () @web *\n"},
      {"ungrouped", "Хосты:\n - a1 [a1:0] () @all\n - u1 [u1:0] ()\n"},
      {"all",
       "Хосты:\n - a1 [a1:0] () @all\n - f1 [10.0.0.1:22] () @front\n - u1 [u1:0] ()\n - w2 [w2:0] () @web "
       "*\n"
       " - w10 [w10:0] () @web\n"},
  };
  for (const Listed& c : cases) {
    RunResult r = space.run({"hosts", "list", "--group", c.group});
    EXPECT_EQ(r.status, 0) << c.group << r.err;
    EXPECT_EQ(r.out, c.out) << c.group;
  }
}

// An empty flow group or host table keeps its brackets: the new host goes
// inside, in flow style, so that taking it out gives them back.
TEST(GroupEdits, AnEmptyFlowGroupOrTableTakesTheHostInsideItsBrackets) {
  // The command gives neither port nor user, so the entry carries the defaults 22 and root.
  const std::string x =
      "x: {ansible_host: 10.0.0.9, ansible_port: 22, ansible_user: root, "
      "ansible_python_interpreter: /usr/bin/python3}";
  // args stays empty because every case runs the same command.
  const Edit edits[] = {
      {"an empty flow group", "web: {}\ndb:\n", {}, "web: {hosts: {" + x + "}}\ndb:\n"},
      {"an empty flow table", "web:\n  hosts: {}\n", {}, "web:\n  hosts: {" + x + "}\n"},
      {"a flow group under flow children",
       "all: {children: {web: {}}}\n",
       {},
       "all: {children: {web: {hosts: {" + x + "}}}}\n"},
      {"a flow group with vars: the key is appended",
       "web: {vars: {a: 1}}\n",
       {},
       "web: {vars: {a: 1}, hosts: {" + x + "}}\n"},
  };
  for (const Edit& e : edits) {
    Space space(e.before);
    // No port or user here, to match the defaults spelled out in x.
    RunResult r = space.run({"hosts", "add", "x", "10.0.0.9", "--group", "web"});
    EXPECT_EQ(r.status, 0) << e.what << r.err;
    EXPECT_EQ(space.hosts(), e.after) << e.what;
  }
}

// hosts add X --group G, then hosts remove X, gives back every byte.
TEST(GroupEdits, AddToAGroupAndRemoveGiveBackTheFile) {
  struct Trip {
    std::string inventory;
    std::string group;
  };
  // No inventory may already hold a host x, or the remove would take away more than the add put
  // in. The shapes vary what an edit could easily lose: CRLF line ends, a missing final newline,
  // trailing comments, blanks before a closing bracket. An empty {} must come back as {}, and a
  // bare key as a bare key.
  const Trip trips[] = {
      {"web:\n  hosts:\n    web1:\n  vars:\n    tier: front\n", "web"},
      {"# ours\nweb:  # front\n  vars: {x: 1}\ndb:\n  hosts:\n    d:\n", "web"},
      {"all:\n  children:\n    web:\n    db:\n      hosts:\n        d:\n", "web"},
      {"all:\n  children:\n    eu:\n      children:\n        de:\n          hosts:\n            d1:\n", "de"},
      {"all:\n  children:\n    eu:\n      children:\n        de:\n          vars: {a: 1}\n", "eu"},
      {"web: {hosts: {w1: ~}}\r\ndb: {vars: {x: 1}}\r\n", "web"},
      {"ungrouped:\n  hosts:\n    u:\nweb:\n  hosts:\n    x0:\n", "ungrouped"},
      {"all:\n  hosts:\n    a:\n  children:\n    web:\n", "all"},
      // Empty groups and tables as operators write them.
      {"web: {}\ndb:\n", "web"},
      {"web: {}\r\ndb:\r\n", "web"},
      {"db:\nweb: {}", "web"},
      {"web:\n  hosts: {}\n  vars:\n    a: 1\n", "web"},
      {"web:\n  vars:\n    a: 1\n  hosts: {}\n", "web"},
      {"web: {vars: {a: 1}}\n", "web"},
      {"web: {hosts: {}, vars: {a: 1}}\n", "web"},
      {"all:\n  children:\n    web: {}\n", "web"},
      {"all: {children: {web: {}, db: {}}}\n", "web"},
      // A bare member last in a flow table, after blanks before its bracket.
      {"web:\n  hosts: {w1: ~}\ndb:\n  hosts: {d1: }\n", "web,db"},
      {"web:\n  hosts: {w1: ~}\ndb:\n  hosts: {d1 }\n", "web,db"},
      {"web: {hosts: {w1: ~}}\ndb: {hosts: {d1: {ansible_port: 22}  }}\n", "web,db"},
      {"web: {hosts: {w1: ~}}\ndb: {hosts: {d1: , d2: # spare\n  }}\n", "web,db"},
  };
  for (const Trip& t : trips) {
    Space space(t.inventory);
    RunResult add = space.run({"hosts", "add", "x", "10.0.0.9", "--group", t.group});
    EXPECT_EQ(add.status, 0) << t.inventory << add.err;
    // Without this check an add that changed nothing would pass the round trip.
    EXPECT_NE(space.hosts(), t.inventory);
    // No --group here: the host leaves every group, which undoes both entries where the add named
    // web,db.
    RunResult remove = space.run({"hosts", "remove", "x"});
    EXPECT_EQ(remove.status, 0) << t.inventory << remove.err;
    EXPECT_EQ(space.hosts(), t.inventory) << t.group;
  }
}

}  // namespace
