// A rewrite of a hand-edited document keeps everything outside the model
// and adds nothing the change did not ask for.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "types/hosts.h"
#include "types/playbook.h"

namespace types {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kHeader = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// Reads hosts.yml holding content, applies change, writes, returns the file.
template <typename Change>
std::string rewriteHosts(const std::string& content, Change change) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", content);
  auto config = ReadHosts(dir.path());
  EXPECT_TRUE(config) << config.error().message();
  if (!config) return "";
  change(config->Ungrouped.Hosts);
  EXPECT_FALSE(WriteHosts(dir.path(), *config));
  std::string written = ReadFile(dir / "hosts.yml");
  // Whatever was written reads back as the record written.
  auto back = ReadHosts(dir.path());
  EXPECT_TRUE(back) << back.error().message() << "\n" << written;
  if (back) {
    EXPECT_EQ(back->Ungrouped.Hosts, config->Ungrouped.Hosts) << written;
  }
  return written;
}

template <typename Change>
std::string rewritePlaybook(const std::string& content, Change change) {
  TempDir dir;
  WriteFile(dir / "playbook.yml", content);
  auto play = ReadPlaybook(dir.path());
  EXPECT_TRUE(play) << play.error().message();
  if (!play) return "";
  change(*play);
  EXPECT_FALSE(WritePlaybook(dir.path(), *play));
  std::string written = ReadFile(dir / "playbook.yml");
  auto back = ReadPlaybook(dir.path());
  EXPECT_TRUE(back) << back.error().message() << "\n" << written;
  if (back) {
    EXPECT_EQ(back->Hosts, play->Hosts);
    EXPECT_EQ(back->GatherFacts, play->GatherFacts);
    EXPECT_EQ(back->PreTasks, play->PreTasks);
    EXPECT_EQ(back->Roles, play->Roles);
  }
  return written;
}

const THostProps kWeb{"10.0.0.2", 22, "deploy", "/usr/bin/python3"};

TEST(RewriteHosts, GroupsHostVariablesAndStylesOutsideTheModelStay) {
  const std::string before =
      kHeader +
      "ungrouped:\n"
      "  hosts:\n"
      "    db:\n"
      "      ansible_host: 10.0.0.5\n"
      "      ansible_become: yes\n"
      "      custom_port: \"22\"\n"
      "      note: 'kept'\n"
      "      text: |\n"
      "        two\n"
      "        lines\n"
      "  vars:\n"
      "    ansible_ssh_common_args: -o StrictHostKeyChecking=no\n"
      "webservers:\n"
      "  hosts:\n"
      "    db: ~\n"
      "  vars: {http_port: 80, empty: [], when: !!str 2024-01-02, odd: \"a\\u2028b\"}\n";
  std::string after = rewriteHosts(before, [](THosts& h) { h["web"] = kWeb; });
  EXPECT_EQ(after, kHeader +
                       "ungrouped:\n"
                       "  hosts:\n"
                       "    db:\n"
                       "      ansible_host: 10.0.0.5\n"
                       "      ansible_become: yes\n"
                       "      custom_port: \"22\"\n"
                       "      note: 'kept'\n"
                       "      text: |\n"
                       "        two\n"
                       "        lines\n"
                       "    web:\n"
                       "      ansible_host: 10.0.0.2\n"
                       "      ansible_port: 22\n"
                       "      ansible_user: deploy\n"
                       "      ansible_python_interpreter: /usr/bin/python3\n"
                       "  vars:\n"
                       "    ansible_ssh_common_args: -o StrictHostKeyChecking=no\n"
                       "webservers:\n"
                       "  hosts:\n"
                       "    db: ~\n"
                       "  vars:\n"
                       "    http_port: 80\n"
                       "    empty: []\n"
                       "    when: !!str 2024-01-02\n"
                       "    odd: \"a\\Lb\"\n");
}

TEST(RewriteHosts, AbsentFieldsStayAbsentAndChangedOnesTakeTheirPlace) {
  const std::string before = kHeader +
                             "ungrouped:\n"
                             "  hosts:\n"
                             "    a:\n"
                             "      ansible_become: true\n"
                             "      ansible_user: admin\n"
                             "    b:\n"
                             "      ansible_user: x\n"
                             "      extra: 1\n"
                             "    c:\n";
  std::string after = rewriteHosts(before, [](THosts& h) {
    h["b"].Port = 2222;
    h["b"].Interpreter = "/usr/bin/python3";
    h["c"].Host = "10.0.0.3";
  });
  EXPECT_EQ(after, kHeader +
                       "ungrouped:\n"
                       "  hosts:\n"
                       "    a:\n"
                       "      ansible_become: true\n"
                       "      ansible_user: admin\n"
                       "    b:\n"
                       "      ansible_port: 2222\n"
                       "      ansible_user: x\n"
                       "      ansible_python_interpreter: /usr/bin/python3\n"
                       "      extra: 1\n"
                       "    c:\n"
                       "      ansible_host: 10.0.0.3\n");
}

TEST(RewriteHosts, ModelValuesComeOutInTheWritersStyle) {
  const std::string before =
      kHeader +
      "ungrouped:\n"
      "  hosts:\n"
      "    'default': {ansible_host: \"127.0.0.1\", ansible_port: 0x16, ansible_user: 'root',"
      " ansible_python_interpreter: /usr/bin/python3}\n";
  EXPECT_EQ(rewriteHosts(before, [](THosts&) {}), kHeader +
                                                      "ungrouped:\n"
                                                      "  hosts:\n"
                                                      "    default:\n"
                                                      "      ansible_host: 127.0.0.1\n"
                                                      "      ansible_port: 22\n"
                                                      "      ansible_user: root\n"
                                                      "      ansible_python_interpreter: /usr/bin/python3\n");
}

TEST(RewriteHosts, RemovedHostGoesAndOthersKeepTheirExtras) {
  const std::string before = kHeader +
                             "ungrouped:\n"
                             "  hosts:\n"
                             "    web2: {ansible_host: b, x: 1}\n"
                             "    web10: {ansible_host: c}\n"
                             "    gone: {ansible_host: a, ansible_become: yes}\n";
  EXPECT_EQ(rewriteHosts(before, [](THosts& h) { h.erase("gone"); }), kHeader +
                                                                          "ungrouped:\n"
                                                                          "  hosts:\n"
                                                                          "    web2:\n"
                                                                          "      ansible_host: b\n"
                                                                          "      x: 1\n"
                                                                          "    web10:\n"
                                                                          "      ansible_host: c\n");
}

TEST(RewriteHosts, AnEmptyKeyStaysEmptyBesideATilde) {
  // Both are null keys the table skips, but they are different texts: the
  // empty one written as "~" would repeat the other and the file would no
  // longer read.
  const std::string before = kHeader +
                             "ungrouped:\n"
                             "  hosts:\n"
                             "    ?\n"
                             "    : {x: 1}\n"
                             "    ~: 2\n";
  EXPECT_EQ(rewriteHosts(before, [](THosts& h) { h["web"] = kWeb; }), kHeader +
                                                                             "ungrouped:\n"
                                                                             "  hosts:\n"
                                                                             "    web:\n"
                                                                             "      ansible_host: 10.0.0.2\n"
                                                                             "      ansible_port: 22\n"
                                                                             "      ansible_user: deploy\n"
                                                                             "      ansible_python_interpreter: /usr/bin/python3\n"
                                                                             "    ?\n"
                                                                             "    : x: 1\n"
                                                                             "    ~: 2\n");
}

TEST(RewriteHosts, AnchorsAndAliasesStayUsable) {
  const std::string before = kHeader +
                             "x-defaults: &defaults\n"
                             "  ansible_user: ops\n"
                             "  ansible_port: 2222\n"
                             "ungrouped:\n"
                             "  hosts:\n"
                             "    zeta: &zeta\n"
                             "      <<: *defaults\n"
                             "      ansible_host: z\n"
                             "    alpha: *zeta\n"
                             "    beta:\n"
                             "      <<: *defaults\n"
                             "      ansible_host: b\n"
                             "others:\n"
                             "  hosts:\n"
                             "    zeta: *zeta\n";
  // zeta is moved after alpha by the sort; alpha's alias must still find it.
  std::string after = rewriteHosts(before, [](THosts& h) { h["beta"].Port = 22; });
  EXPECT_EQ(after, kHeader +
                       "x-defaults: &defaults\n"
                       "  ansible_user: ops\n"
                       "  ansible_port: 2222\n"
                       "ungrouped:\n"
                       "  hosts:\n"
                       "    alpha: &zeta\n"
                       "      <<: *defaults\n"
                       "      ansible_host: z\n"
                       "    beta:\n"
                       "      <<: *defaults\n"
                       "      ansible_host: b\n"
                       "      ansible_port: 22\n"
                       "    zeta: *zeta\n"
                       "others:\n"
                       "  hosts:\n"
                       "    zeta: *zeta\n");
}

TEST(RewriteHosts, HostsMergedIntoTheTableAreWrittenOnce) {
  const std::string before = kHeader +
                             "ungrouped:\n"
                             "  hosts:\n"
                             "    <<: {a: {ansible_host: merged}, b: {ansible_host: merged}}\n"
                             "    b: {ansible_host: own}\n";
  EXPECT_EQ(rewriteHosts(before, [](THosts& h) { h["c"].Host = "new"; }),
            kHeader +
                "ungrouped:\n"
                "  hosts:\n"
                "    a:\n"
                "      ansible_host: merged\n"
                "    b:\n"
                "      ansible_host: own\n"
                "    c:\n"
                "      ansible_host: new\n"
                "      ansible_port: 0\n"
                "      ansible_user: \"\"\n"
                "      ansible_python_interpreter: \"\"\n");
}

TEST(RewriteHosts, ChangingAnAliasedHostCopiesIt) {
  const std::string before = kHeader +
                             "ungrouped:\n"
                             "  hosts:\n"
                             "    a: &shared {ansible_host: s, tag: t}\n"
                             "    b: *shared\n";
  std::string after = rewriteHosts(before, [](THosts& h) { h["b"].Host = "other"; });
  EXPECT_EQ(after, kHeader +
                       "ungrouped:\n"
                       "  hosts:\n"
                       "    a: &shared\n"
                       "      ansible_host: s\n"
                       "      tag: t\n"
                       "    b:\n"
                       "      ansible_host: other\n"
                       "      tag: t\n");
}

TEST(RewriteHosts, AddingToAFileWithoutUngroupedAddsItLast) {
  const std::string before = kHeader + "all:\n  vars: {a: 1}\n";
  EXPECT_EQ(rewriteHosts(before, [](THosts&) {}), kHeader + "all:\n  vars:\n    a: 1\n");
  EXPECT_EQ(rewriteHosts(before, [](THosts& h) { h["web"] = kWeb; }), kHeader +
                                                                          "all:\n"
                                                                          "  vars:\n"
                                                                          "    a: 1\n"
                                                                          "ungrouped:\n"
                                                                          "  hosts:\n"
                                                                          "    web:\n"
                                                                          "      ansible_host: 10.0.0.2\n"
                                                                          "      ansible_port: 22\n"
                                                                          "      ansible_user: deploy\n"
                                                                          "      ansible_python_interpreter: "
                                                                          "/usr/bin/python3\n");
}

const std::string kNewPlaybook = kHeader +
                                 "- hosts: all\n"
                                 "  gather_facts: true\n"
                                 "  pre_tasks:\n"
                                 "    - name: Include vars\n"
                                 "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n"
                                 "  roles: []\n";

TEST(RewritePlaybook, OtherPlaysPlayKeysAndTaskKeysStay) {
  const std::string before = kHeader +
                             "- hosts: all\n"
                             "  become: yes\n"
                             "  gather_facts: true\n"
                             "  vars:\n"
                             "    port: '8080'\n"
                             "  pre_tasks:\n"
                             "    - name: Include vars\n"
                             "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n"
                             "      tags: [always]\n"
                             "  roles:\n"
                             "    - nginx\n"
                             "  post_tasks: []\n"
                             "- hosts: db\n"
                             "  roles: [postgres]\n";
  std::string after = rewritePlaybook(before, [](Playbook& p) { p.Roles.push_back("app"); });
  EXPECT_EQ(after, kHeader +
                       "- hosts: all\n"
                       "  become: yes\n"
                       "  gather_facts: true\n"
                       "  vars:\n"
                       "    port: '8080'\n"
                       "  pre_tasks:\n"
                       "    - name: Include vars\n"
                       "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n"
                       "      tags:\n"
                       "        - always\n"
                       "  roles:\n"
                       "    - nginx\n"
                       "    - app\n"
                       "  post_tasks: []\n"
                       "- hosts: db\n"
                       "  roles:\n"
                       "    - postgres\n");
}

TEST(RewritePlaybook, RolesAreAddedToAPlayWithoutThemAfterThePreTasks) {
  const std::string before = kHeader +
                             "- hosts: all\n"
                             "  pre_tasks:\n"
                             "    - name: x\n"
                             "  tasks: []\n";
  EXPECT_EQ(rewritePlaybook(before, [](Playbook&) {}), before);
  EXPECT_EQ(rewritePlaybook(before, [](Playbook& p) { p.Roles.push_back("nginx"); }), kHeader +
                                                                                          "- hosts: all\n"
                                                                                          "  pre_tasks:\n"
                                                                                          "    - name: x\n"
                                                                                          "  roles:\n"
                                                                                          "    - nginx\n"
                                                                                          "  tasks: []\n");
}

TEST(RewritePlaybook, NullElementsBeforeTheFirstPlayStay) {
  const std::string before = kHeader + "- ~\n- hosts: all\n  roles: [a]\n";
  EXPECT_EQ(rewritePlaybook(before, [](Playbook& p) { p.Roles.clear(); }),
            kHeader + "- ~\n- hosts: all\n  roles: []\n");
}

TEST(RewritePlaybook, RoleAliasesAndAnchorsStay) {
  const std::string before = kHeader +
                             "- hosts: all\n"
                             "  vars:\n"
                             "    main_role: &main nginx\n"
                             "  roles:\n"
                             "    - *main\n"
                             "    - &second app\n"
                             "- hosts: db\n"
                             "  roles: [*second]\n";
  EXPECT_EQ(rewritePlaybook(before, [](Playbook& p) { p.Roles.push_back("db"); }),
            kHeader +
                "- hosts: all\n"
                "  vars:\n"
                "    main_role: &main nginx\n"
                "  roles:\n"
                "    - *main\n"
                "    - &second app\n"
                "    - db\n"
                "- hosts: db\n"
                "  roles:\n"
                "    - *second\n");
  // Removing the anchored role keeps the alias of the second play working.
  std::string removed = rewritePlaybook(before, [](Playbook& p) { p.Roles.pop_back(); });
  EXPECT_EQ(removed, kHeader +
                         "- hosts: all\n"
                         "  vars:\n"
                         "    main_role: &main nginx\n"
                         "  roles:\n"
                         "    - *main\n"
                         "- hosts: db\n"
                         "  roles:\n"
                         "    - &second app\n");
}

TEST(RewritePlaybook, ChangedTaskKeepsItsOtherKeys) {
  const std::string before = kHeader +
                             "- hosts: all\n"
                             "  pre_tasks:\n"
                             "    - include_vars: a.yml\n"
                             "      when: x\n"
                             "    - name: second\n";
  EXPECT_EQ(rewritePlaybook(before,
                            [](Playbook& p) {
                              p.PreTasks[0].Name = "first";
                              p.PreTasks.pop_back();
                              p.PreTasks.push_back({"third", ""});
                              p.PreTasks.push_back({"fourth", "f.yml"});
                            }),
            kHeader +
                "- hosts: all\n"
                "  pre_tasks:\n"
                "    - name: first\n"
                "      include_vars: a.yml\n"
                "      when: x\n"
                "    - name: third\n"
                "    - name: fourth\n"
                "      include_vars: f.yml\n");
}

TEST(RewritePlaybook, LaterDocumentsStayVerbatim) {
  const std::string before = kHeader +
                             "- hosts: all\n  roles: []\n...\nbare: second document\n--- # third\n"
                             "[ not,   reformatted ]\n";
  EXPECT_EQ(rewritePlaybook(before, [](Playbook& p) { p.Roles.push_back("x"); }),
            kHeader +
                "- hosts: all\n  roles:\n    - x\n...\nbare: second document\n--- # third\n"
                "[ not,   reformatted ]\n");
  EXPECT_EQ(rewritePlaybook(kHeader + "- hosts: я\n--- b", [](Playbook&) {}),
            kHeader + "- hosts: я\n...\n--- b\n");
  // A line starting with "..." that is no end marker begins the next
  // document implicitly; the marker written before it keeps it out.
  EXPECT_EQ(rewritePlaybook(kHeader + "  - hosts: a\n...x: 1\n", [](Playbook&) {}),
            kHeader + "- hosts: a\n...\n...x: 1\n");
}

TEST(RewritePlaybook, AFileWithEveryModelFieldComesOutAsSpecifiedByteForByte) {
  const std::string spaced = kHeader +
                             "- {hosts: 'all', gather_facts: yes, pre_tasks: [{name: \"Include vars\","
                             " include_vars: 'vars/{{ inventory_hostname }}.vars.yml'}], roles: []}\n";
  EXPECT_EQ(rewritePlaybook(spaced, [](Playbook&) {}), kNewPlaybook);
}

}  // namespace
}  // namespace types
