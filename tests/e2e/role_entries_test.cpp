// Role entries in the shapes Ansible's own documentation writes them, and
// playbooks that import others: the role commands read the play that
// Ansible runs, and change only the entries they name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::InDir;
using testing_support::ReadFile;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

// The four entries each use a different shape: a bare name, a block mapping, a one-line flow
// mapping, and a mapping keyed by name whose vars run on over the next lines. The text ends with
// the last entry and a line feed, so a playbook made from it can be extended by plain
// concatenation, which is how the expected result of role create is built.
const std::string kRoles =
    "  roles:\n"
    "    - common\n"
    "    - role: nginx\n"
    "    - { role: certbot, tags: tls }\n"
    "    - name: app\n"
    "      vars:\n"
    "        port: 8080\n";

// One playbook together with what role list, install, role remove and role create must do with it.
// The row also carries its failures: an empty removed or created means that command has to leave
// the playbook as it was.
struct Shape {
  const char* what;
  std::string playbook;
  std::string list;     // role list, or its error line
  std::string remove;   // the role removed
  std::string removed;  // the file after role remove (empty: unchanged after a failure)
  // Empty when the create must fail, in which case roles/new_one must not appear either.
  std::string created;  // the file after role create new_one
  // The whole standard output, so it holds either the text from generated() or the same error line
  // that role list gives.
  std::string install;  // install --generate-only <remove> --target web
};

// Builds the output of install --generate-only for one role at the default verbosity. The "[info]
// Target Host" line belongs to that verbosity, so a caller that passes --verbose 0 could not use
// this text.
std::string generated(const std::string& role) {
  return "[info] Target Host: web\n/usr/bin/ansible-playbook -i hosts.yml -l web --extra-vars qv_install_" +
         role + "=true playbook.yml\n";
}

// Each shape goes through list, install, remove and create in a fresh directory. The comparisons
// are on the whole file, so a removal that reformats a neighbouring entry or loses a comment fails
// as surely as one that takes the wrong role.
TEST(RoleEntries, ShapesOfTheRoleList) {
  const std::string play = "- hosts: all\n" + kRoles;
  // The play is the second item here, after a comment and an import. A command that took the first
  // item of the file for the play would find no roles, and one that rewrote the file would lose
  // the two lines on top.
  const std::string imported = "# site\n- ansible.builtin.import_playbook: base.yml\n- hosts: all\n" + kRoles;
  const std::vector<Shape> shapes = {
      {"plain and mapping entries", play, "Доступные роли:\n - common\n - nginx\n - certbot\n - app\n",
       "common",
       "- hosts: all\n  roles:\n    - role: nginx\n    - { role: certbot, tags: tls }\n    - name: app\n"
       "      vars:\n        port: 8080\n",
       play + "    - new_one\n", generated("common")},
      {"a block mapping with role", play, "Доступные роли:\n - common\n - nginx\n - certbot\n - app\n",
       "nginx",
       "- hosts: all\n  roles:\n    - common\n    - { role: certbot, tags: tls }\n    - name: app\n"
       "      vars:\n        port: 8080\n",
       play + "    - new_one\n", generated("nginx")},
      {"a flow mapping with role and tags", play,
       "Доступные роли:\n - common\n - nginx\n - certbot\n - app\n", "certbot",
       "- hosts: all\n  roles:\n    - common\n    - role: nginx\n    - name: app\n      vars:\n        port: "
       "8080\n",
       play + "    - new_one\n", generated("certbot")},
      {"a mapping with name and vars", play, "Доступные роли:\n - common\n - nginx\n - certbot\n - app\n",
       "app", "- hosts: all\n  roles:\n    - common\n    - role: nginx\n    - { role: certbot, tags: tls }\n",
       play + "    - new_one\n", generated("app")},
      {"an import entry first", imported, "Доступные роли:\n - common\n - nginx\n - certbot\n - app\n",
       "nginx",
       "# site\n- ansible.builtin.import_playbook: base.yml\n- hosts: all\n  roles:\n    - common\n"
       "    - { role: certbot, tags: tls }\n    - name: app\n      vars:\n        port: 8080\n",
       imported + "    - new_one\n", generated("nginx")},
      {"only imports", "- import_playbook: a.yml\n- include: b.yml\n", "в playbook.yml нет ни одного плея\n",
       "a", "", "", "в playbook.yml нет ни одного плея\n"},
      {"a mapping with neither key", "- hosts: all\n  roles:\n    - {tags: x}\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!map into string\n", "x", "", "",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!map into string\n"},
  };
  for (const Shape& s : shapes) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "roles").c_str(), 0755), 0);
    // The role's directory exists even in the failing rows, so that the check after a failed
    // removal can tell a kept directory from one that was deleted.
    ASSERT_EQ(::mkdir((dir / ("roles/" + s.remove)).c_str(), 0755), 0);
    WriteFile(dir / "playbook.yml", s.playbook);
    // An empty inventory is enough, but it has to be there: with playbook.yml alone the role
    // commands refuse the directory.
    WriteFile(dir / "hosts.yml", "");
    auto list = RunTamrosk({"role", "list"}, InDir(dir.path()));
    EXPECT_EQ(list.out, s.list) << s.what;
    // Has to come before the removal, because install accepts only roles that the play still
    // lists.
    auto install = RunTamrosk({"install", s.remove, "--target", "web", "--generate-only"}, InDir(dir.path()));
    EXPECT_EQ(install.out, s.install) << s.what;

    auto removed = RunTamrosk({"--verbose", "0", "role", "remove", s.remove}, InDir(dir.path()));
    if (s.removed.empty()) {
      // Nothing is deleted or written when the play cannot be read.
      EXPECT_EQ(removed.status, 1) << s.what;
      EXPECT_EQ(ReadFile(dir / "playbook.yml"), s.playbook) << s.what;
      struct stat st;
      EXPECT_EQ(::stat((dir / ("roles/" + s.remove)).c_str(), &st), 0) << s.what;
    } else {
      EXPECT_EQ(removed.status, 0) << s.what << removed.out;
      EXPECT_EQ(ReadFile(dir / "playbook.yml"), s.removed) << s.what;
    }

    // The removal may have changed the playbook, so it is put back and the create starts from the
    // same text as the removal did.
    WriteFile(dir / "playbook.yml", s.playbook);
    WriteFile(dir / "hosts.yml", "");
    auto created = RunTamrosk({"--verbose", "0", "role", "create", "new_one"}, InDir(dir.path()));
    EXPECT_EQ(ReadFile(dir / "playbook.yml"), s.created.empty() ? s.playbook : s.created) << s.what;
    struct stat st;
    // Checks both directions at once: the directory must exist when a new playbook text is
    // expected and must be absent when the create fails.
    EXPECT_EQ(::stat((dir / "roles/new_one").c_str(), &st) == 0, !s.created.empty()) << s.what;
  }
}

// `role remove` through the program: every entry of the role goes, and a
// role that a later play or another role's dependencies still name stays
// whole, with the error path's message naming where it is used.
TEST(RoleEntries, RemoveTakesEveryEntryOrRefusesARoleStillInUse) {
  // The play most cases begin with. It uses pg itself, so a refusal shows that the other use was
  // found even though this entry could have been removed.
  const std::string first = "- name: Web\n  hosts: web\n  roles: [web, pg]\n";
  // A case either succeeds, with removed set, or is refused, with message set. The last row's
  // dependency carries "when: false" and still counts as a use, so the condition does not free the
  // role.
  const struct {
    const char* what;
    std::string playbook;
    std::string meta;     // roles/app/meta/main.yml, if any
    std::string removed;  // the playbook after the removal; empty: refused
    std::string message;  // the refusal
  } cases[] = {
      {"a role in two plays", first + "- name: DB\n  hosts: db\n  roles: [web, pg]\n", "", "",
       "Роль \"pg\" нельзя удалить: её ещё использует плей \"DB\" в playbook.yml; сначала уберите её оттуда"},
      {"twice in one play", "- hosts: all\n  roles:\n    - pg\n    - web\n    - pg\n", "",
       "- hosts: all\n  roles:\n    - web\n", ""},
      {"mapping form twice",
       "- hosts: all\n  roles:\n    - role: pg\n      tags: a\n    - {role: web}\n    - {name: pg}\n", "",
       "- hosts: all\n  roles:\n    - {role: web}\n", ""},
      {"a plain dependency", first, "dependencies: [pg]\n", "",
       "Роль \"pg\" нельзя удалить: её ещё использует роль \"app\" (dependencies в её meta/main.yml); "
       "сначала "
       "уберите её оттуда"},
      {"a dependency in mapping form", first, "dependencies:\n  - role: pg\n    when: false\n", "",
       "Роль \"pg\" нельзя удалить: её ещё использует роль \"app\" (dependencies в её meta/main.yml); "
       "сначала "
       "уберите её оттуда"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Parents come before their children because mkdir makes one level only. The role app is there
    // in each case, but has a meta/main.yml only where the case gives one.
    for (const char* sub : {"roles", "roles/pg", "roles/pg/tasks", "roles/app", "roles/app/meta"})
      ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
    WriteFile(dir / "roles/pg/tasks/main.yml", "- ansible.builtin.debug: {msg: pg}\n");
    if (!c.meta.empty()) WriteFile(dir / "roles/app/meta/main.yml", c.meta);
    WriteFile(dir / "playbook.yml", c.playbook);
    WriteFile(dir / "hosts.yml", "");
    auto r = RunTamrosk({"role", "remove", "pg"}, InDir(dir.path()));
    struct stat st;
    if (c.removed.empty()) {
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.out, c.message + "\n") << c.what;
      const std::string head = "Error: " + c.message + "\nUsage:\n  tamrosk role remove [flags]\n";
      // Only the start of the error output is compared, since the flags follow it. Cutting it to
      // the same length lets a failure print the text that was found.
      EXPECT_EQ(r.err.substr(0, head.size()), head) << c.what;
      EXPECT_EQ(ReadFile(dir / "playbook.yml"), c.playbook) << c.what;
      // A refusal must come before any deletion, so the role's task file is still there with its
      // content.
      EXPECT_EQ(ReadFile(dir / "roles/pg/tasks/main.yml"), "- ansible.builtin.debug: {msg: pg}\n") << c.what;
    } else {
      EXPECT_EQ(r.status, 0) << c.what << r.out;
      EXPECT_EQ(r.out, "[info] Роль pg удалена\n") << c.what;
      EXPECT_EQ(ReadFile(dir / "playbook.yml"), c.removed) << c.what;
      // After a successful removal the directory must be gone along with the task file inside it.
      EXPECT_NE(::stat((dir / "roles/pg").c_str(), &st), 0) << c.what;
    }
  }
}

// role list --json: the play's role names for scripts, as Python's
// json.dumps(names, ensure_ascii=False) writes them, on one line; the flag
// is on the help screen and offered by completion.
TEST(RoleEntries, ListAsJson) {
  struct Case {
    const char* what;
    // Empty means the play has no roles key at all, which must give the same "[]" as an empty
    // list.
    std::string roles;  // the play after its hosts line
    std::string out;
  };
  const Case cases[] = {
      {"no roles", "  roles: []\n", "[]\n"},
      {"no role list at all", "", "[]\n"},
      {"in the play's order, every shape of entry", kRoles,
       "[\"common\", \"nginx\", \"certbot\", \"app\"]\n"},
      {"escapes as Python's, non-ASCII as it is",
       "  roles:\n    - web\n    - роль\n    - \"q\\\"b\\\\s\"\n    - "
       "\"t\\tn\\nc\\x01e\\x7f\\b\\f\\r\\x1f\"\n",
       "[\"web\", \"роль\", \"q\\\"b\\\\s\", \"t\\tn\\nc\\u0001e\x7f\\b\\f\\r\\u001f\"]\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "playbook.yml", "- hosts: all\n" + c.roles);
    WriteFile(dir / "hosts.yml", "");
    for (const char* alias : {"list", "ls"}) {
      auto r = RunTamrosk({"role", alias, "--json"}, InDir(dir.path()));
      EXPECT_EQ(r.status, 0) << c.what << r.err;
      EXPECT_EQ(r.out, c.out) << c.what;
      EXPECT_EQ(r.err, "") << c.what;
    }
  }
  // This directory stays empty for the rest of the test: the list itself fails in it, while
  // completion and help must still answer without a playbook or an inventory.
  TempDir dir;
  auto r = RunTamrosk({"role", "list", "--json"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "open " + (dir / "playbook.yml") + ": no such file or directory\n" +
                       testing_support::kNotASpaceHint + "\n");
  r = RunTamrosk({"__complete", "role", "list", "--"}, InDir(dir.path()));
  EXPECT_EQ(r.out,
            "--verbose\tverbose mode (0-3)\n"
            "--workdir\tрабочая директория\n"
            "--help\thelp for list\n"
            "--json\tвывести список в формате JSON (массив имён одной строкой)\n"
            ":4\n");
  r = RunTamrosk({"role", "list", "--help"}, InDir(dir.path()));
  EXPECT_EQ(r.out,
            "список ролей в пространстве\n\nUsage:\n  tamrosk role list [flags]\n\nAliases:\n  list, ls\n\n"
            "Flags:\n  -h, --help   help for list\n"
            "      --json   вывести список в формате JSON (массив имён одной строкой)\n\n"
            "Global Flags:\n      --verbose uint8    verbose mode (0-3) (default 1)\n"
            "      --workdir string   рабочая директория (default \".\")\n");
}

}  // namespace
