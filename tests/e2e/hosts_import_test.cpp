// hosts import through the built program: where the source's groups,
// hosts and variables land in hosts.yml, the conflicts and refusals that
// leave every file as it was, a second import that writes nothing, and
// --dry-run. What Ansible makes of the result is held against the real
// program by tests/real/import_test.sh.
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

// Two lines long, which the hunk header in the dry-run test depends on. kSpace is built from it
// during start-up, so it has to be defined first.
const std::string kHeader = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// One throwaway space per object, so that cases cannot affect each other. The program runs inside
// dir/space, and the sources lie next to it in dir.
struct Space {
  TempDir dir;
  explicit Space(const std::string& hosts) {
    // The constructor uses EXPECT_ because GoogleTest's ASSERT_ macros return from the function
    // and do not compile in a constructor. The parent directory has to be made before vars.
    EXPECT_EQ(::mkdir((dir / "space").c_str(), 0755), 0);
    EXPECT_EQ(::mkdir((dir / "space/vars").c_str(), 0755), 0);
    WriteFile(dir / "space/hosts.yml", hosts);
    WriteFile(dir / "space/playbook.yml", "");
    WriteFile(dir / "space/default.host.txt", "default");
  }
  // Writes the source beside the space, as ../name from inside it.
  std::string source(const std::string& name, const std::string& text) {
    WriteFile(dir / name, text);
    // The program repeats the path as it was given, so this same string is what the expected
    // messages contain.
    return "../" + name;
  }
  // Runs the import at verbosity 0, which leaves out the [info] lines but not warnings. Tests that
  // expect an [info] line call RunTamrosk themselves.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--verbose", "0", "hosts", "import"});
    return RunTamrosk(args, InDir(dir / "space"));
  }
  std::string hosts() { return ReadFile(dir / "space/hosts.yml"); }
  // Tells whether the host has its own file in vars/. Any failure of stat counts as absent.
  bool hasVars(const std::string& host) {
    struct stat st {};
    return ::stat((dir / ("space/vars/" + host + ".vars.yml")).c_str(), &st) == 0;
  }
  // Inside this struct the name stat means this method, hence ::stat for the system call and
  // "struct stat" for the type. If the call fails, the test is marked as failed and a zeroed
  // record is returned.
  struct stat stat() {
    struct stat st {};
    EXPECT_EQ(::stat((dir / "space/hosts.yml").c_str(), &st), 0);
    return st;
  }
};

// What the file held, to the byte and to the inode and modification time:
// nothing was written.
void expectUntouched(Space& s, const std::string& before, const struct stat& was, const std::string& what) {
  // Bytes alone would miss a rewrite with the same text. A file replaced by renaming a new one
  // over it shows in the inode, one rewritten in place in the modification time, which is compared
  // down to nanoseconds. Only hosts.yml is covered, so callers check the vars files separately.
  const struct stat now = s.stat();
  EXPECT_EQ(s.hosts(), before) << what;
  EXPECT_EQ(now.st_ino, was.st_ino) << what;
  EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec) << what;
  EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec) << what;
}

// web comes last, so tests can write the expected result as kSpace plus a tail: lines indented by
// two or four spaces continue web or its hosts, and an unindented one starts a new group. The "#
// front" remark has to survive each import.
const std::string kSpace = kHeader +
                           "ungrouped:\n  hosts:\n    default:\n      ansible_host: 10.0.0.5\n"
                           "web:  # front\n  hosts:\n    w1:\n";

TEST(HostsImport, PlacesEachPartWhereAnsibleReadsItInTheSameOrder) {
  struct Case {
    const char* what;
    // The complete hosts.yml before the import; after is the complete file expected from it, so
    // misplaced keys, lost remarks and changed quoting fail too.
    std::string before;
    std::string name, source;
    // In the YAML case web stands both at the top and under all.children, and the additions go to
    // the later place. In the range case w[1:2] covers w1, which the space has, so only w2 is
    // written, while web[01:20] is wholly new and stays one key. In the last case yes, 0777 and
    // the empty value are quoted because plain YAML could read them as something other than text.
    std::string after;
    // Hosts that must get a file in vars/. A range is one key in hosts.yml but its hosts get files
    // one by one: for web[01:20] the first and the last are checked, with the leading zero kept.
    // An empty list goes with cases that bring no new host.
    std::vector<std::string> newHosts;
  } cases[] = {
      {"INI: ungrouped, a group of the space, a new group, all's children and all's hosts",
       kSpace,
       "src.ini",
       "loose1\n[web]\nw2 ansible_host=10.0.0.2\n[db]\nd1:5432\n[all:children]\nops\n[ops]\no1\n[all]\nlone\n"
       "[web:vars]\nhttp_port=8080\n",
       kHeader + "ungrouped:\n  hosts:\n    default:\n      ansible_host: 10.0.0.5\n    loose1:\n"
                 "web:  # front\n  hosts:\n    w1:\n    w2:\n      ansible_host: 10.0.0.2\n  vars:\n    "
                 "http_port: 8080\n"
                 "all:\n  hosts:\n    lone:\n  children:\n    ops:\n      hosts:\n        o1:\n"
                 "db:\n  hosts:\n    d1:\n      ansible_port: 5432\n",
       {"loose1", "w2", "d1", "o1", "lone"}},
      {"a port in the name of a host the space has counts for nothing; its new variable goes into its "
       "definition",
       kSpace,
       "src.ini",
       "[web]\nw1:2222 role=front\n",
       kHeader + "ungrouped:\n  hosts:\n    default:\n      ansible_host: 10.0.0.5\n"
                 "web:  # front\n  hosts:\n    w1:\n      role: front\n",
       {}},
      {"YAML: a new child nested under its parent, a bare group filled, the last place of a group taken",
       kHeader + "web:\n  hosts:\n    w1:\nops:\nall:\n  children:\n    web:\n      vars:\n        a: 1\n",
       "src.yml",
       "web:\n  hosts:\n    w9:\n  children:\n    edge:\n      hosts:\n        e1:\nops:\n  hosts:\n    "
       "o1:\n",
       kHeader +
           "web:\n  hosts:\n    w1:\nops:\n  hosts:\n    o1:\nall:\n  children:\n    web:\n      vars:\n"
           "        a: 1\n      hosts:\n        w9:\n      children:\n        edge:\n          hosts:\n      "
           "      e1:\n",
       {"w9", "e1", "o1"}},
      {"INI sections naming a group only the space makes: Ansible reads the file after hosts.yml",
       kSpace,
       "src.ini",
       "[web:vars]\nproxy=on\n[edge:children]\nweb\n",
       kSpace + "  vars:\n    proxy: \"on\"\nedge:\n  children:\n    web:\n",
       {}},
      {"a range whose hosts are all new is written as its key, with the variables of its line; one that "
       "makes a host the space has, host by host",
       kSpace,
       "src.ini",
       "[web]\nweb[01:20].example.com ansible_port=22\nw[1:2]\n[db]\nd[1:2]:5432\n",
       kSpace + "    web[01:20].example.com:\n      ansible_port: 22\n    w2:\ndb:\n  hosts:\n    d[1:2]:\n"
                "      ansible_port: 5432\n",
       {"web01.example.com", "web20.example.com", "w2", "d1", "d2"}},
      {"values as the INI file gives them: texts quoted only where YAML would read something else",
       kHeader + "ungrouped:\n  hosts:\n    default:\n",
       "src.ini",
       "[g:vars]\nport=8080\nflag=yes\nzeros=0777\nquoted=\"abc\"\nempty=\nlist=[1, 'two']\nnone=None\n[g]\n",
       kHeader + "ungrouped:\n  hosts:\n    default:\ng:\n  vars:\n    port: 8080\n    flag: \"yes\"\n    "
                 "zeros: \"0777\"\n"
                 "    quoted: abc\n    empty: \"\"\n    list:\n      - 1\n      - two\n    none: null\n",
       {}},
  };
  for (const Case& c : cases) {
    Space s(c.before);
    const std::string path = s.source(c.name, c.source);
    auto r = s.run({path});
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(s.hosts(), c.after) << c.what;
    for (const std::string& host : c.newHosts) EXPECT_TRUE(s.hasVars(host)) << c.what << ": " << host;
    // The space is set up without a vars file for default, and the import must not add one for a
    // host that was already there.
    EXPECT_FALSE(s.hasVars("default")) << c.what;
  }
}

TEST(HostsImport, ConflictsAndRefusalsWriteNothing) {
  // Sets up two of the conflicts: default has a = 1, against a=2 in the source, and web is already
  // a child of ops, so a source that puts ops under web closes a loop.
  const std::string before =
      kHeader + "ungrouped:\n  hosts:\n    default:\n      a: 1\nops:\n  children:\n    web:\n";
  struct Case {
    const char* what;
    std::string name, source;
    // Conflicts are counted and listed together, while a source that cannot be read as an
    // inventory gives a single message. In the first case a and default make the count 2; new1 and
    // x are additions and do not count.
    std::string message;  // {} stands for the source's path
  } cases[] = {
      {"a host's variable with another value, a name that is a host on one side and a group on the other "
       "(a new variable is none)",
       "src.ini", "default a=2\nnew1\n[ops]\n[ops:vars]\nx=1\n[default]\nh\n",
       "Импорт {} не сделан, ничего не записано: расхождений с пространством — 2\n"
       "  - \"default\" — хост в hosts.yml и группа в {}\n"
       "  - хост \"default\": переменная \"a\" в hosts.yml 1, а в {} 2\n"},
      {"a loop of children the two make together", "src.yml", "web:\n  children:\n    ops:\n",
       "Импорт {} не сделан, ничего не записано: расхождений с пространством — 1\n"
       "  - {} вместе с hosts.yml: группа \"ops\" в children группы \"web\" замыкает круг: \"web\" уже "
       "входит в "
       "неё\n"},
      {"a host name Ansible reads otherwise", "src.ini", "[g]\n-bad\n",
       "Импорт {} не сделан, ничего не записано: расхождений с пространством — 1\n"
       "  - Недопустимое имя хоста \"-bad\": имя не может начинаться с \"-\", \"!\", \"&\", \"@\" или \"~\", "
       "в "
       "командной строке и шаблоне хостов Ansible они означают параметр, исключение, пересечение, файл со "
       "списком хостов и регулярное выражение\n"},
      {"more than ten conflicts: the first ten and the count", "src.ini", "", ""},
      {"an unbalanced quote", "src.ini", "[g]\nh1 a=\"x\n",
       "Ansible не примет {}: строка 2: не закрыта кавычка: h1 a=\"x\n"},
      {"variables of a group defined nowhere", "src.ini", "[g:vars]\na=1\n",
       "Ansible не примет {}: строка 1: секция [g:vars] для группы, которая нигде не задана\n"},
      {"a child group defined nowhere", "src.ini", "[x:children]\nnowhere\n",
       "Ansible не примет {}: строка 2: секция [x:children] называет группу \"nowhere\", которая нигде не "
       "задана\n"},
      {"a range Ansible refuses", "src.ini", "[g]\nh[1:x]\n",
       "Ansible не примет {}: строка 2: имя хоста \"h[1:x]\": конец диапазона не число и не буква\n"},
      {"a set, which Ansible reads and cannot print", "src.ini", "[g]\nh1 a={1,2}\n",
       "{}: строка 2: значение {1,2} Ansible прочтёт, но не сможет вывести (множество)\n"},
      {"the configuration of an inventory plugin", "src.yml", "plugin: aws_ec2\n",
       "{}: ключ plugin в начале файла делает его настройкой модуля инвентаря, а не инвентарём; tamrosk "
       "такие "
       "источники не читает\n"},
  };
  for (Case& c : cases) {
    Space s(before);
    std::string source = c.source;
    std::string message = c.message;
    // An empty message marks the case whose files and message are built here instead of in the
    // table.
    if (message.empty()) {
      // Eleven hosts of the space, each with another value.
      std::string text = kHeader + "g:\n  hosts:\n";
      source = "[g]\n";
      for (int i = 0; i < 11; ++i) {
        text += "    h" + std::to_string(i) + ": {v: 1}\n";
        source += "h" + std::to_string(i) + " v=2\n";
      }
      // Replaces the hosts.yml the constructor wrote. It has to happen before the snapshot below,
      // or the test's own write would count as a change.
      WriteFile(s.dir / "space/hosts.yml", text);
      message = "Импорт {} не сделан, ничего не записано: расхождений с пространством — 11\n";
      // Ten of the eleven conflicts are listed, h0 to h9 in file order, and h10 is left to the
      // closing count of 1.
      for (int i = 0; i < 10; ++i)
        message += "  - хост \"h" + std::to_string(i) + "\": переменная \"v\" в hosts.yml 1, а в {} 2\n";
      message += "  ... и ещё 1\n";
    }
    // Taken after the last write to hosts.yml and right before the run, so that a difference can
    // only come from the program.
    const std::string kept = s.hosts();
    const struct stat was = s.stat();
    const std::string path = s.source(c.name, source);
    // Fills in the path wherever {} stands, up to three times in one message. The path has no {}
    // of its own, so the loop ends, and text such as {1,2} is left alone.
    for (size_t at = message.find("{}"); at != std::string::npos; at = message.find("{}"))
      message.replace(at, 2, path);
    auto r = s.run({path});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, message) << c.what;
    expectUntouched(s, kept, was, c.what);
    // new1 is the new host of the first case. A refusal over default must hold back its vars file
    // as well, not just the change to hosts.yml.
    EXPECT_FALSE(s.hasVars("new1")) << c.what;
    EXPECT_FALSE(s.hasVars("h1")) << c.what;
  }
}

TEST(HostsImport, ASecondImportWritesNothing) {
  Space s(kSpace);
  const std::string path = s.source("src.ini", "[web]\nw2 a=1\n[db]\nd1\n");
  // Stops the test on failure, because the rest compares against the result of this first import.
  ASSERT_EQ(s.run({path}).status, 0);
  const std::string after = s.hosts();
  const struct stat was = s.stat();
  // Runs at the default verbosity, since the [info] line is part of what is checked. The
  // comparison after it starts from the state the first import left.
  auto r = RunTamrosk({"hosts", "import", path}, InDir(s.dir / "space"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[info] Всё из " + path + " уже есть в hosts.yml: ничего не изменено\n");
  expectUntouched(s, after, was, "second import");
}

TEST(HostsImport, WarnsOfWhatAnsibleWarnsAboutAndReads) {
  Space s(kSpace);
  const std::string path = s.source("src.ini", "[web-tier]\nw2\n");
  auto r = RunTamrosk({"hosts", "import", path}, InDir(s.dir / "space"));
  EXPECT_EQ(r.status, 0);
  // The hyphen in web-tier brings the warning, but the import goes on with exit status 0 and the
  // name is written unchanged.
  EXPECT_EQ(r.out, "[warning] в именах групп " + path +
                       " есть знаки, которых Ansible в них не ждёт (он их оставляет): \"web-tier\"\n"
                       "[info] Инвентарь " +
                       path + " добавлен в hosts.yml: новых хостов 1\n");
  EXPECT_EQ(s.hosts(), kSpace + "web-tier:\n  hosts:\n    w2:\n");
}

TEST(HostsImport, DryRunPrintsTheDiffAndChangesNothing) {
  Space s(kSpace);
  const std::string path = s.source("src.ini", "[web]\nw2\n[db]\nd1\n");
  const struct stat was = s.stat();
  auto r = s.run({path, "--dry-run"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "--- a/hosts.yml\n+++ b/hosts.yml\n@@ -7,3 +7,7 @@\n web:  # front\n   hosts:\n     w1:\n+    w2:\n"
      "+db:\n+  hosts:\n+    d1:\n");
  expectUntouched(s, kSpace, was, "dry run");
  // With --dry-run no vars files may appear for the hosts the diff adds.
  EXPECT_FALSE(s.hasVars("w2"));
  EXPECT_FALSE(s.hasVars("d1"));
}

}  // namespace

namespace {

// An inventory directory beside the space: hosts, with group_vars/ and
// host_vars/ as Ansible finds them.
struct Source {
  // Only a reference, so the Space has to be declared before the Source and outlive it.
  Space& s;
  explicit Source(Space& space) : s(space) {
    // mkdir makes one level at a time, so the parents come before their children in this list.
    for (const char* d : {"inv", "inv/group_vars", "inv/host_vars", "inv/host_vars/w2"})
      EXPECT_EQ(::mkdir((s.dir / d).c_str(), 0755), 0);
    WriteFile(s.dir / "inv/hosts", "[web]\nw2\n");
    // The remark inside the file shows whether the copy is byte for byte: reading the YAML and
    // writing it out again could lose it.
    WriteFile(s.dir / "inv/group_vars/web.yml", "http_port: 80  # the source's own bytes\n");
    // Has the header of an Ansible Vault file. The import is given no password and is still
    // expected to copy it unchanged.
    WriteFile(s.dir / "inv/group_vars/all.yml", "$ANSIBLE_VAULT;1.1;AES256\n6162\n");
    // No group named other exists in inv/hosts, so this file must stay behind.
    WriteFile(s.dir / "inv/group_vars/other.yml", "x: 1\n");
    // The variables of w2 lie in a directory named after the host instead of a single file, and
    // the copy has to keep that layout.
    WriteFile(s.dir / "inv/host_vars/w2/main.yml", "a: 1\n");
  }
};

TEST(HostsImport, CopiesTheVarsFilesAnsibleReadsForTheSource) {
  Space s(kSpace);
  Source src(s);
  auto r = s.run({"../inv/hosts"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(s.dir / "space/group_vars/web.yml"), "http_port: 80  # the source's own bytes\n");
  EXPECT_EQ(ReadFile(s.dir / "space/group_vars/all.yml"), "$ANSIBLE_VAULT;1.1;AES256\n6162\n");
  EXPECT_EQ(ReadFile(s.dir / "space/host_vars/w2/main.yml"), "a: 1\n");
  struct stat st {};
  EXPECT_NE(::stat((s.dir / "space/group_vars/other.yml").c_str(), &st), 0) << "a group the source lacks";
  // Once more: the same files are no conflict, and nothing is written.
  r = s.run({"../inv/hosts"});
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(HostsImport, AVarsFileTheSpaceHasOtherwiseIsAConflict) {
  struct Case {
    const char* what;
    // The file the space already has, as a path inside it. The second case has the name without an
    // extension, which Ansible tries before web.yml, so a copied web.yml would never be read.
    const char* file;
    const char* message;
  } cases[] = {
      {"the same name, other bytes", "group_vars/web.yml",
       "  - файл group_vars/web.yml есть и в пространстве, и рядом с ../inv/hosts, с другим содержимым\n"},
      {"another of the names Ansible tries first", "group_vars/web",
       "  - для группы \"web\" в пространстве уже есть group_vars/web, и Ansible не прочтёт "
       "group_vars/web.yml "
       "из ../inv/hosts\n"},
  };
  for (const Case& c : cases) {
    Space s(kSpace);
    Source src(s);
    EXPECT_EQ(::mkdir((s.dir / "space/group_vars").c_str(), 0755), 0);
    // The source's web.yml says 80, so the first case differs in content. The second is a conflict
    // because of the name.
    WriteFile(s.dir / ("space/" + std::string(c.file)), "http_port: 81\n");
    const struct stat was = s.stat();
    auto r = s.run({"../inv/hosts"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "Импорт ../inv/hosts не сделан, ничего не записано: расхождений с пространством — 1\n" +
                         std::string(c.message))
        << c.what;
    expectUntouched(s, kSpace, was, c.what);
    struct stat st {};
    // Nothing conflicts with the files of w2, yet they are not copied either: one conflict stops
    // the whole import, down to making the directory.
    EXPECT_NE(::stat((s.dir / "space/host_vars").c_str(), &st), 0) << c.what;
    EXPECT_FALSE(s.hasVars("w2")) << c.what;
  }
}

}  // namespace

namespace {

// A group name with a ".." step (Ansible warns and reads it) would take its
// vars file out of group_vars/, here to the space's own top: refused, and
// nothing is written anywhere.
TEST(HostsImport, AVarsFileOutsideGroupVarsIsNotCopied) {
  Space s(kSpace);
  EXPECT_EQ(::mkdir((s.dir / "inv").c_str(), 0755), 0);
  // Has to exist although it stays empty: the path group_vars/../out.yml only resolves if
  // group_vars is a real directory.
  EXPECT_EQ(::mkdir((s.dir / "inv/group_vars").c_str(), 0755), 0);
  // For the group "../out" the vars file would be group_vars/../out.yml, which is inv/out.yml on
  // the source's side and space/out.yml on the space's.
  WriteFile(s.dir / "inv/hosts", "[../out]\no1\n");
  WriteFile(s.dir / "inv/out.yml", "x: 1\n");
  const struct stat was = s.stat();
  auto r = s.run({"../inv/hosts"});
  EXPECT_EQ(r.status, 1);
  // The warning about the name appears even at verbosity 0 and comes before the refusal, which
  // counts the vars file as one conflict.
  EXPECT_EQ(
      r.out,
      "[warning] в именах групп ../inv/hosts есть знаки, которых Ansible в них не ждёт (он их оставляет): "
      "\"../out\"\nИмпорт ../inv/hosts не сделан, ничего не записано: расхождений с пространством — 1\n"
      "  - файл переменных группы \"../out\" лежал бы вне group_vars/, и он не копируется\n");
  expectUntouched(s, kSpace, was, "a name with ..");
  struct stat st {};
  // The place the copy would have landed in, next to hosts.yml. expectUntouched does not look
  // there.
  EXPECT_NE(::stat((s.dir / "space/out.yml").c_str(), &st), 0);
  EXPECT_FALSE(s.hasVars("o1"));
}

}  // namespace
