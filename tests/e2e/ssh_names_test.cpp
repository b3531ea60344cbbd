// hosts add and hosts list with Ansible's older connection names
// (ansible_ssh_host, ansible_ssh_port, ansible_ssh_user), which win over
// the newer ones wherever either is set: the add writes each field under
// the name that takes effect, or refuses naming what would override it.
// tests/real/ssh_names_test.sh holds the same rule against Ansible's run.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// One row of the table: a space, one "hosts add" of h1 and what must hold afterwards. An empty
// `after` marks a refusal and switches three expectations at once: exit status 1, hosts.yml left
// as `inventory`, and no vars/h1.vars.yml.
struct Case {
  const char* what;
  std::string inventory;
  // Paths are relative to the space and need a directory the loop below creates: vars, group_vars,
  // host_vars or host_vars/h1.
  std::vector<std::pair<std::string, std::string>> files;  // beside hosts.yml
  std::vector<std::string> add;                            // arguments after "hosts add"
  std::string after;    // hosts.yml after the add; empty: refused, unchanged
  std::string message;  // stdout of the add
  std::string list;     // hosts list after
};

// The name is chosen for address, port and user separately, so one host can end up with a mix. A
// field goes under the older name where an older one is in effect, and under the newer name
// otherwise. Variables in host_vars/ rank above the host's entry in hosts.yml, so when one of them
// decides a field, writing to hosts.yml would have no effect and the add is refused with the file
// and line to edit.
TEST(SshNames, AddWritesTheNameThatTakesEffectOrRefuses) {
  // Shared start of the refusals; each row adds the field, the host, the overriding variable and
  // its place. In "host_vars/h1.yml:2" the 2 is the line of the variable, as "x: 1" fills the
  // first.
  const std::string refused = "Ansible не возьмёт ";
  const std::vector<Case> cases = {
      {"all's vars set the older address: a new host gets the older name for it",
       "all:\n  vars:\n    ansible_ssh_host: 10.0.0.1\n  hosts:\n    h0:\n",
       {},
       {"h1", "10.0.0.9:2222", "deploy"},
       "all:\n  vars:\n    ansible_ssh_host: 10.0.0.1\n  hosts:\n    h0:\nungrouped:\n  hosts:\n    h1:\n"
       "      ansible_ssh_host: 10.0.0.9\n      ansible_port: 2222\n      ansible_user: deploy\n"
       "      ansible_python_interpreter: /usr/bin/python3\n",
       "[info] Новый хост добавлен\n",
       "Хосты:\n - h0 [10.0.0.1:0] () @all\n - h1 [10.0.0.9:2222] (deploy)\n"},
      {"group_vars/ of the group joined set the older port and user; the host's own newer ones stay",
       "web:\n  hosts:\n    h1:\n      ansible_host: a\n      ansible_port: 1\n      ansible_user: u\n",
       {{"group_vars/web.yml", "ansible_ssh_port: 2\nansible_ssh_user: old\n"}},
       {"h1", "10.0.0.9:2222", "deploy"},
       "web:\n  hosts:\n    h1:\n      ansible_host: 10.0.0.9\n      ansible_port: 1\n      ansible_user: u\n"
       "      ansible_ssh_port: 2222\n      ansible_ssh_user: deploy\n"
       "      ansible_python_interpreter: /usr/bin/python3\n",
       "[info] Новый хост добавлен\n",
       "Хосты:\n - h1 [10.0.0.9:2222] (deploy) @web\n"},
      {"the host's own older name is kept; its null older address counts as unset",
       "ungrouped:\n  hosts:\n    h1: {ansible_ssh_host: ~, ansible_host: a, ansible_ssh_user: old}\n",
       {{"group_vars/all.yml", "ansible_ssh_host: 10.0.0.1\n"}},
       {"h1", "10.0.0.9"},
       "ungrouped:\n  hosts:\n    h1: {ansible_ssh_host: ~, ansible_host: 10.0.0.9, ansible_ssh_user: root, "
       "ansible_port: 22, ansible_python_interpreter: /usr/bin/python3}\n",
       "[info] Новый хост добавлен\n",
       "Хосты:\n - h1 [10.0.0.9:22] (root)\n"},
      {"a null older user wins as no user: the add overrides it by the older name",
       "all:\n  vars:\n    ansible_ssh_user: null\n  hosts:\n    h1:\n      ansible_user: u\n",
       {},
       {"h1", "h:22", "deploy"},
       "all:\n  vars:\n    ansible_ssh_user: null\n  hosts:\n    h1:\n      ansible_user: u\n      "
       "ansible_host: h\n"
       "      ansible_port: 22\n      ansible_ssh_user: deploy\n"
       "      ansible_python_interpreter: /usr/bin/python3\n",
       "[info] Новый хост добавлен\n",
       "Хосты:\n - h1 [h:22] (deploy) @all\n"},
      {"host_vars/ sets the older address: refused",
       "ungrouped:\n  hosts:\n    h1:\n",
       {{"host_vars/h1.yml", "x: 1\nansible_ssh_host: 10.0.0.5\n"}},
       {"h1", "10.0.0.9"},
       "",
       refused + "адрес хоста \"h1\" из hosts.yml: его перекрывает переменная ansible_ssh_host в "
                 "host_vars/h1.yml:2; поправьте или уберите её там\n",
       "Хосты:\n - h1 [10.0.0.5:0] ()\n"},
      {"host_vars/ sets the newer user and nothing the older: refused for a new host too",
       "ungrouped:\n  hosts:\n    h0:\n",
       {{"host_vars/h1/conn.yml", "ansible_user: hv\n"}},
       {"h1", "10.0.0.9", "deploy"},
       "",
       refused + "пользователя хоста \"h1\" из hosts.yml: его перекрывает переменная ansible_user в "
                 "host_vars/h1/conn.yml:1; поправьте или уберите её там\n",
       "Хосты:\n - h0 [h0:0] ()\n"},
      {"host_vars/ sets the newer port, but an older one below wins over it: written under that",
       "all:\n  vars:\n    ansible_ssh_port: 1\n  hosts:\n    h1:\n",
       {{"host_vars/h1.yml", "ansible_port: 2\n"}},
       {"h1", "h:3"},
       "all:\n  vars:\n    ansible_ssh_port: 1\n  hosts:\n    h1:\n      ansible_host: h\n"
       "      ansible_ssh_port: 3\n      ansible_user: root\n      ansible_python_interpreter: "
       "/usr/bin/python3\n",
       "[info] Новый хост добавлен\n",
       "Хосты:\n - h1 [h:3] (root) @all\n"},
      {"host_vars/ nulls the older port: the newer one of hosts.yml decides",
       "all:\n  vars:\n    ansible_ssh_port: 1\n  hosts:\n    h1:\n",
       {{"host_vars/h1.yml", "ansible_ssh_port: null\n"}},
       {"h1", "h:3"},
       "all:\n  vars:\n    ansible_ssh_port: 1\n  hosts:\n    h1:\n      ansible_host: h\n"
       "      ansible_port: 3\n      ansible_user: root\n      ansible_python_interpreter: "
       "/usr/bin/python3\n",
       "[info] Новый хост добавлен\n",
       "Хосты:\n - h1 [h:3] (root) @all\n"},
  };
  for (const Case& c : cases) {
    // A new directory for each row, so no row sees files or an h1 left by another.
    TempDir dir;
    // Setup uses ASSERT, which ends the whole test, as results from a half-built space would mean
    // nothing. The checks at the end of the loop use EXPECT, so one wrong row does not hide the
    // rest.
    ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "group_vars").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "host_vars").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "host_vars/h1").c_str(), 0755), 0);
    WriteFile(dir / "hosts.yml", c.inventory);
    WriteFile(dir / "playbook.yml", "");
    // "none" is no host of these inventories, so the expected lists carry no " *", the mark of the
    // default host seen in the vault test below.
    WriteFile(dir / "default.host.txt", "none");
    for (const auto& [name, text] : c.files) {
      // A row with host_vars/h1.yml drops the empty host_vars/h1 directory first, so h1 has one
      // source of variables there. The dot in the prefix keeps "host_vars/h1/conn.yml" out of this
      // branch. rmdir removes only an empty directory and only once, so a row cannot combine both
      // forms or list two h1.* files.
      if (name.starts_with("host_vars/h1.")) {
        ASSERT_EQ(::rmdir((dir / "host_vars/h1").c_str()), 0);
      }
      WriteFile(dir / name, text);
    }
    std::vector<std::string> args = {"hosts", "add"};
    args.insert(args.end(), c.add.begin(), c.add.end());
    auto r = RunTamrosk(args, InDir(dir.path()));
    EXPECT_EQ(r.status, c.after.empty() ? 1 : 0) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, c.message) << c.what;
    // The comparison is of bytes, so it also holds the layout: values are replaced where they
    // stand, new keys go to the end of the host, and a host written in braces stays in braces.
    EXPECT_EQ(ReadFile(dir / "hosts.yml"), c.after.empty() ? c.inventory : c.after) << c.what;
    // The variables file appears exactly when the add went through, so a refusal leaves neither
    // half of the change behind.
    EXPECT_EQ(Exists(dir / "vars/h1.vars.yml"), !c.after.empty()) << c.what;
    // Listing the host again reads back the values in effect, [address:port] (user), through the
    // same mix of files. An unset port shows as 0, an unset user as (), and an unset address falls
    // back to the host name, as in "h0 [h0:0] ()".
    EXPECT_EQ(RunTamrosk({"hosts", "list"}, InDir(dir.path())).out, c.list) << c.what;
  }
}

// A whole-file vault cannot be read without its password: hosts list and
// hosts add go on without it and say so, where --json fails as Ansible does.
TEST(SshNames, AVaultIsPassedOverWithAWarning) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "vars").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "group_vars").c_str(), 0755), 0);
  // Here group_vars/all is a directory, and the files in it apply together to every host, so a
  // readable file can sit beside the encrypted one.
  ASSERT_EQ(::mkdir((dir / "group_vars/all").c_str(), 0755), 0);
  WriteFile(dir / "hosts.yml", "ungrouped:\n  hosts:\n    h0:\n");
  WriteFile(dir / "playbook.yml", "");
  WriteFile(dir / "default.host.txt", "h0");
  WriteFile(dir / "group_vars/all/conn.yml", "ansible_ssh_user: old\n");
  // The first line is the header that marks a file encrypted by Ansible Vault; no password is
  // supplied to any of the runs.
  WriteFile(dir / "group_vars/all/vault.yml", "$ANSIBLE_VAULT;1.1;AES256\n6162\n");
  // The warning comes on stdout ahead of the command's normal output, and the exit status stays 0.
  const std::string warning =
      "[warning] Файл group_vars/all/vault.yml зашифрован Ansible Vault, и без пароля его переменные не "
      "учтены: если он задаёт адрес, порт или пользователя, Ansible возьмёт их оттуда\n";
  auto r = RunTamrosk({"hosts", "list"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 0) << r.err;
  // The user "old" comes from conn.yml: skipping the vault does not skip its neighbours. The " *"
  // marks h0 as the host named in default.host.txt.
  EXPECT_EQ(r.out, warning + "Хосты:\n - h0 [h0:0] (old) *\n");
  r = RunTamrosk({"hosts", "add", "h1", "10.0.0.9", "deploy"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, warning + "[info] Новый хост добавлен\n");
  // conn.yml sets only the older user name, so the user alone is written as ansible_ssh_user,
  // while address and port keep the newer names.
  EXPECT_EQ(ReadFile(dir / "hosts.yml"),
            "ungrouped:\n  hosts:\n    h0:\n    h1:\n      ansible_host: 10.0.0.9\n      ansible_port: 22\n"
            "      ansible_ssh_user: deploy\n      ansible_python_interpreter: /usr/bin/python3\n");
  r = RunTamrosk({"hosts", "list", "--json"}, InDir(dir.path()));
  EXPECT_EQ(r.status, 1);
}

}  // namespace
