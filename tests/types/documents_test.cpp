// The two documents as the tool writes them fresh: the worked layouts, byte
// for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/space_texts.h"
#include "support/temp_dir.h"
#include "types/hosts.h"
#include "types/playbook.h"
#include "types/yaml_utils.h"

namespace types {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Spelled out here and not taken from kYamlHeader, so that a change to that constant fails the
// tests instead of changing what they expect. It is 49 bytes: 45 for the editor line with its line
// break, 4 for the document start.
const char kHeader[] = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// Roles stays empty, and that is a written state of its own: the lines of this play up to
// include_vars come to 180 bytes, so 12 of the 192 bytes checked below stand for the empty role
// list.
Playbook newSpacePlay() {
  Playbook play;
  play.Hosts = "all";
  play.GatherFacts = true;
  play.PreTasks = {{"Include vars", "vars/{{ inventory_hostname }}.vars.yml"}};
  return play;
}

// Both texts are shared with other tests through the support header. Here they are what the writer
// must give, and the hosts text is also the file that several tests start from.
const std::string& kNewPlaybook = testing_support::kNewSpacePlaybook;
const std::string& kDefaultHosts = testing_support::kNewSpaceHosts;

// Every host made here has the same interpreter; the older-name flags of THostProps are left at
// their default.
THostProps props(const std::string& host, uint16_t port, const std::string& user) {
  return THostProps{host, port, user, "/usr/bin/python3"};
}

TEST(Playbook, NewSpaceIs192Bytes) {
  TempDir dir;
  // A write returns an error that is true when something failed, so ASSERT_FALSE means success.
  // The results of the read functions go the other way: true when they hold a value.
  ASSERT_FALSE(WritePlaybook(dir.path(), newSpacePlay()));
  std::string text = ReadFile(dir / "playbook.yml");
  EXPECT_EQ(text, kNewPlaybook);
  // The size is checked apart from the text, so an edit to the shared text that the writer happens
  // to follow still fails here.
  EXPECT_EQ(text.size(), 192u);
}

TEST(Playbook, AddingAndRemovingRolesGivesBackTheFirstFile) {
  TempDir dir;
  ASSERT_FALSE(WritePlaybook(dir.path(), newSpacePlay()));
  // Each role goes through a full read, change and write, so the second round edits the file that
  // the first one left. The message after ASSERT_TRUE is built only on failure, so error() is not
  // asked of a good result.
  for (const char* role : {"nginx", "app"}) {
    auto play = ReadPlaybook(dir.path());
    ASSERT_TRUE(play) << play.error().message();
    play->Roles.push_back(role);
    ASSERT_FALSE(WritePlaybook(dir.path(), *play));
  }
  // Roles keep the order they were added in: sorted by name, app would come before nginx.
  EXPECT_EQ(ReadFile(dir / "playbook.yml"), std::string(kHeader) +
                                                "- hosts: all\n"
                                                "  gather_facts: true\n"
                                                "  pre_tasks:\n"
                                                "    - name: Include vars\n"
                                                "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n"
                                                "  roles:\n"
                                                "    - nginx\n"
                                                "    - app\n");
  // Two rounds for the two roles added above: the first leaves app alone, the second leaves no
  // role. The last write must bring back the form of an empty list, not leave a bare key or drop
  // it.
  for (int i = 0; i < 2; ++i) {
    auto play = ReadPlaybook(dir.path());
    ASSERT_TRUE(play) << play.error().message();
    play->Roles.erase(play->Roles.begin());
    ASSERT_FALSE(WritePlaybook(dir.path(), *play));
  }
  EXPECT_EQ(ReadFile(dir / "playbook.yml"), kNewPlaybook);
}

TEST(Hosts, NewSpaceIs211Bytes) {
  TempDir dir;
  tHostsConfig config;
  config.Ungrouped.Hosts["default"] = props("127.0.0.1", 22, "root");
  ASSERT_FALSE(WriteHosts(dir.path(), config));
  std::string text = ReadFile(dir / "hosts.yml");
  EXPECT_EQ(text, kDefaultHosts);
  EXPECT_EQ(text.size(), 211u);
}

// Runs of digits in a name count as numbers, so web2 comes before web10, where plain byte order
// would put web10 first. The Cyrillic name comes after the Latin ones.
TEST(Hosts, SixHostsInHostNameOrder) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", kDefaultHosts);
  // The hosts are listed out of their final order, so each write has to find a new host's place
  // among those already in the file.
  struct Add {
    const char* name;
    THostProps props;
  } adds[] = {
      {"web10", props("10.0.0.10", 22, "deploy")}, {"сервер-1", props("10.0.0.8", 22, "админ")},
      {"yes", props("10.0.0.7", 22, "")},          {"web2", props("10.0.0.2", 22, "deploy")},
      {"db-1", props("10.0.0.5", 222, "admin")},
  };
  for (const Add& add : adds) {
    auto config = ReadHosts(dir.path());
    ASSERT_TRUE(config) << config.error().message();
    config->Ungrouped.Hosts[add.name] = add.props;
    ASSERT_FALSE(WriteHosts(dir.path(), *config));
  }
  // The name yes is quoted because YAML 1.1 readers take the bare word as a boolean, and the empty
  // user is quoted because a bare empty value reads as null.
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), std::string(kHeader) +
                                             "ungrouped:\n"
                                             "  hosts:\n"
                                             "    db-1:\n"
                                             "      ansible_host: 10.0.0.5\n"
                                             "      ansible_port: 222\n"
                                             "      ansible_user: admin\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n"
                                             "    default:\n"
                                             "      ansible_host: 127.0.0.1\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: root\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n"
                                             "    web2:\n"
                                             "      ansible_host: 10.0.0.2\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: deploy\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n"
                                             "    web10:\n"
                                             "      ansible_host: 10.0.0.10\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: deploy\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n"
                                             "    \"yes\":\n"
                                             "      ansible_host: 10.0.0.7\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: \"\"\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n"
                                             "    сервер-1:\n"
                                             "      ansible_host: 10.0.0.8\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: админ\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n");
}

TEST(Hosts, RemovingTheLastHostWritesAnEmptyTableAndAddingBringsBackTheBlock) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", kDefaultHosts);
  auto config = ReadHosts(dir.path());
  ASSERT_TRUE(config) << config.error().message();
  config->Ungrouped.Hosts.erase("default");
  ASSERT_FALSE(WriteHosts(dir.path(), *config));
  // The hosts key stays, with an explicit empty mapping: without the braces its value would be
  // null.
  const std::string empty = std::string(kHeader) + "ungrouped:\n  hosts: {}\n";
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), empty);

  // Read again, so that the host is added to what the file now says and the writer has to turn the
  // {} back into an indented block.
  config = ReadHosts(dir.path());
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_TRUE(config->Ungrouped.Hosts.empty());
  config->Ungrouped.Hosts["default"] = props("127.0.0.1", 22, "root");
  ASSERT_FALSE(WriteHosts(dir.path(), *config));
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), kDefaultHosts);
}

TEST(Hosts, EmptyOrHeaderOnlyFileReadsAsEmptyTableAndComesBackAsTheEmptyInventory) {
  // Three files without any YAML content: no bytes at all, the header alone, and a comment without
  // the header.
  for (std::string content : {std::string(), std::string(kHeader), std::string("# just a comment\n")}) {
    TempDir dir;
    WriteFile(dir / "hosts.yml", content);
    auto config = ReadHosts(dir.path());
    ASSERT_TRUE(config) << content << config.error().message();
    EXPECT_TRUE(config->Ungrouped.Hosts.empty());
    // Nothing changed: nothing written.
    ASSERT_FALSE(WriteHosts(dir.path(), *config));
    EXPECT_EQ(ReadFile(dir / "hosts.yml"), content);
    // A host added and removed again: the file is the writer's empty
    // inventory, after every byte the file had (the header for an empty one).
    config->Ungrouped.Hosts["x"] = THostProps{"10.0.0.1", 22, "root", "/usr/bin/python3"};
    ASSERT_FALSE(WriteHosts(dir.path(), *config));
    config = ReadHosts(dir.path());
    ASSERT_TRUE(config);
    config->Ungrouped.Hosts.clear();
    ASSERT_FALSE(WriteHosts(dir.path(), *config));
    // The header is put in only when the file had no bytes. The comment-only file becomes its
    // comment line followed by the two inventory lines, with no header between them.
    EXPECT_EQ(ReadFile(dir / "hosts.yml"),
              (content.empty() ? std::string(kHeader) : content) + "ungrouped:\n  hosts: {}\n")
        << content;
  }
}

TEST(Hosts, NamesAndValuesInTheirTextForms) {
  TempDir dir;
  tHostsConfig config;
  // As a bare key this name would read as a number. The address ::1 stays plain since no space
  // follows its colons, while the tab in the user needs the double-quoted escape.
  config.Ungrouped.Hosts["1"] = THostProps{"::1", 0, "a\tb", "/usr/bin/python3"};
  // The opening bracket would start a YAML list, so the address is quoted. The user's line break
  // gives a literal block, with |- because the text has no line break at its end. By number 007 is
  // 7, so it sorts after 1.
  config.Ungrouped.Hosts["007"] = THostProps{"[::1]", 22, "a\nb", ""};
  // The two bytes of the user are not valid UTF-8, so they are written as base64: the bits of ff
  // fe split into 63, 63 and 56, which spell //4 and one padding sign.
  config.Ungrouped.Hosts["true"] = THostProps{"h", 22, "\xff\xfe", "x"};
  // An empty name and default fields: all four keys are still written, with 0 for the port and ""
  // for the texts.
  config.Ungrouped.Hosts[""] = THostProps{};
  ASSERT_FALSE(WriteHosts(dir.path(), config));
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), std::string(kHeader) +
                                             "ungrouped:\n"
                                             "  hosts:\n"
                                             "    \"\":\n"
                                             "      ansible_host: \"\"\n"
                                             "      ansible_port: 0\n"
                                             "      ansible_user: \"\"\n"
                                             "      ansible_python_interpreter: \"\"\n"
                                             "    \"1\":\n"
                                             "      ansible_host: ::1\n"
                                             "      ansible_port: 0\n"
                                             "      ansible_user: \"a\\tb\"\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n"
                                             "    \"007\":\n"
                                             "      ansible_host: '[::1]'\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: |-\n"
                                             "        a\n"
                                             "        b\n"
                                             "      ansible_python_interpreter: \"\"\n"
                                             "    \"true\":\n"
                                             "      ansible_host: h\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: !!binary //4=\n"
                                             "      ansible_python_interpreter: x\n");
  auto back = ReadHosts(dir.path());
  ASSERT_TRUE(back) << back.error().message();
  // Quoting, the literal block and the base64 are only spellings: reading must give back the same
  // names and bytes, and the port 0 as well.
  EXPECT_EQ(back->Ungrouped.Hosts, config.Ungrouped.Hosts);
}

TEST(Hosts, ExplicitKeyForNamesOver128Bytes) {
  TempDir dir;
  // One name past the limit and one exactly at it: 130 bytes take the explicit "? " form, 128
  // still the usual "name:" form.
  const std::string n130(130, 'h'), n128(128, 'h');
  tHostsConfig config;
  config.Ungrouped.Hosts[n130] = props("10.0.0.9", 22, "root");
  ASSERT_FALSE(WriteHosts(dir.path(), config));
  // In the explicit form the first field stands on the line of the ": " mark, and the other three
  // line up under it.
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), std::string(kHeader) + "ungrouped:\n  hosts:\n    ? " + n130 +
                                             "\n    : ansible_host: 10.0.0.9\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: root\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n");
  auto back = ReadHosts(dir.path());
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->Ungrouped.Hosts, config.Ungrouped.Hosts);

  config.Ungrouped.Hosts.clear();
  // The file still holds the long name, so this write also has to take out a host in the explicit
  // form while it adds one in the usual form.
  config.Ungrouped.Hosts[n128] = props("10.0.0.9", 22, "root");
  ASSERT_FALSE(WriteHosts(dir.path(), config));
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), std::string(kHeader) + "ungrouped:\n  hosts:\n    " + n128 +
                                             ":\n      ansible_host: 10.0.0.9\n"
                                             "      ansible_port: 22\n"
                                             "      ansible_user: root\n"
                                             "      ansible_python_interpreter: /usr/bin/python3\n");
}

TEST(Hosts, AFailedRewriteLeavesTheOldFile) {
  TempDir dir;
  testing_support::WriteFile(dir / "hosts.yml", kDefaultHosts);
  // The size limit holds for a whole process, and a lowered hard limit cannot be raised again
  // without privileges, so it is set in a child and the tests that follow are not bound by it.
  pid_t pid = ::fork();
  if (pid == 0) {
    // Files of this child may not grow past 100 bytes: the write fails
    // half-way, as on a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit alike. With SIGXFSZ ignored, a write past the limit fails with an error
    // instead of killing the child.
    struct rlimit rl = {100, 100};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    auto config = ReadHosts(dir.path());
    // The child leaves through _exit, which runs no destructors, so its copy of dir does not
    // remove the directory the parent still reads. The exit code tells the parent what happened: 2
    // for a failed read, 1 for another outcome of the write, 0 for the expected message.
    if (!config) ::_exit(2);
    config->Ungrouped.Hosts["web"] = props("10.0.0.2", 22, "deploy");
    utils::Error err = WriteHosts(dir.path(), *config);
    ::_exit(err.message() == "write " + dir.path() + "/hosts.yml: file too large" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code, so this must hold before the code is looked at.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // All 211 old bytes must still be there, which a writer that cut the file short before writing
  // the new text could not give.
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), kDefaultHosts);
}

TEST(YamlUtils, WriteEmptyYamlReplacesAFileWithTheHeader) {
  TempDir dir;
  // The old text is 67 bytes against the header's 49, so a write over it without truncation would
  // leave its tail behind.
  WriteFile(dir / "x.yml", "something much longer than the header, which must go away entirely\n");
  ASSERT_FALSE(WriteEmptyYaml(dir / "x.yml"));
  EXPECT_EQ(ReadFile(dir / "x.yml"), kHeader);
  EXPECT_EQ(std::string(kYamlHeader).size(), 49u);
}

}  // namespace
}  // namespace types
