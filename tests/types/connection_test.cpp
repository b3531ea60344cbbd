// The address, port and user of every host of an inventory, read from the
// last value of each connection name (AnsibleLastValues) without the list of
// a host's sources that hosts show --origin and hosts add read: the two
// must agree, for hosts that share their group's values and for hosts of
// several groups alike.
#include "types/connection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace types {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

struct Case {
  const char* what;
  std::string inventory;
  std::vector<std::pair<std::string, std::string>> files;  // group_vars/ and host_vars/
  std::string want;  // "name addr:port (user)" a line, in the inventory's host order
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"hosts of one group share its values; a host's own and host_vars/ come after",
       "web:\n  vars: {ansible_host: gw, ansible_port: 1}\n  hosts:\n    a:\n    b: {ansible_port: 2}\n"
       "    c:\n",
       {{"group_vars/web.yml", "ansible_user: gv\n"}, {"host_vars/c.yml", "ansible_ssh_host: hv\n"}},
       "a gw:1 (gv)\nb gw:2 (gv)\nc hv:1 (gv)\n"},
      {"a host of two groups: the deeper group, then the higher priority, then the name, wins",
       "all:\n  children:\n    web:\n      vars: {ansible_port: 5, ansible_group_priority: 5}\n"
       "      hosts: {a: , b: }\n"
       "    db:\n      vars: {ansible_user: d, ansible_port: 7}\n      hosts: {a: , c: , d: }\n"
       "      children:\n        inner:\n          vars: {ansible_port: 9}\n          hosts: {c: }\n",
       {{"group_vars/web.yml", "ansible_user: gw\n"}, {"host_vars/b.yml", "ansible_ssh_user: ~\n"}},
       "a a:5 (gw)\nb b:5 ()\nc c:9 (d)\nd d:7 (d)\n"},
      {"merge keys, a repeated key, quoted and tagged names, two definitions of a host",
       "x: &d {ansible_host: merged, ansible_user: mu}\n"
       "g1:\n  hosts:\n    a:\n      <<: *d\n      ansible_host: own\n      ansible_host: again\n"
       "    b: {<<: *d, \"ansible_ssh_port\": 3, !!str ansible_user: tagged}\n"
       "g2:\n  hosts:\n    a: {'ansible_port': 4}\n",
       {},
       "a again:4 (mu)\nb merged:3 (tagged)\n"},
      {"values as Ansible spells them: numbers, words, collections, nulls and ports out of range",
       "odd:\n  hosts:\n"
       "    a: {ansible_host: 0x1F, ansible_port: 0o26, ansible_user: yes}\n"
       "    b: {ansible_host: 1.5, ansible_port: \"22\", ansible_user: 1_000}\n"
       "    c: {ansible_host: [x], ansible_port: 65536, ansible_user: {u: 1}}\n"
       "    d: {ansible_ssh_host: null, ansible_host: ~, ansible_port: 22.0, ansible_ssh_user: ''}\n"
       "    e:2222:\n    f: {ansible_port: 0022, ansible_user: 10.0.0.1}\n",
       {},
       "a 31:0 (true)\nb 1.5:22 (1000)\nc :0 ()\nd d:0 ()\ne e:2222 ()\nf f:18 (10.0.0.1)\n"},
  };
  return all;
}

// Each case's space, with its inventory read and the files hosts list reads.
struct Space {
  TempDir dir;
  AnsibleInventory inventory;
  InventoryVarsFiles files;
};

void makeSpace(const Case& c, Space& s) {
  WriteFile(s.dir / "hosts.yml", c.inventory);
  ASSERT_EQ(::mkdir((s.dir / "group_vars").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((s.dir / "host_vars").c_str(), 0755), 0);
  for (const auto& [name, text] : c.files) WriteFile(s.dir / name, text);
  auto inventory = ReadAnsibleInventory(s.dir.path());
  ASSERT_TRUE(inventory) << c.what << ": " << inventory.error().message();
  s.inventory = std::move(inventory).value();
  auto files = ReadInventoryVarsFiles(s.dir.path(), s.inventory, VarsReach::List, 0, true);
  ASSERT_TRUE(files) << c.what;
  s.files = std::move(files).value();
}

TEST(ConnectionReader, ShowsWhatEachHostConnectsWith) {
  for (const Case& c : cases()) {
    Space s;
    ASSERT_NO_FATAL_FAILURE(makeSpace(c, s));
    ConnectionReader reader(s.inventory, &s.files);
    std::string got;
    for (uint32_t h = 0; h < s.inventory.hosts.size(); ++h) {
      const std::string& name = s.inventory.hosts[h].name;
      const TConnection used = reader.Of(h, name);
      got += name + " " + std::string(used.Host) + ":" + std::to_string(used.Port) + " (" +
             std::string(used.User) + ")\n";
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(AnsibleLastValues, AgreesWithTheLastOfEachHostsSources) {
  const std::vector<std::string> names = {"ansible_ssh_host", "ansible_port", "ansible_user",
                                          "ansible_group_priority", "absent"};
  for (const Case& c : cases()) {
    Space s;
    ASSERT_NO_FATAL_FAILURE(makeSpace(c, s));
    AnsibleLastValues last(s.inventory, &s.files, names);
    // Twice over, so that the hosts read second get their groups' values
    // from what the first reading kept.
    for (int round = 0; round < 2; ++round) {
      for (uint32_t h = 0; h < s.inventory.hosts.size(); ++h) {
        std::vector<const yaml::Node*> want(names.size());
        for (const AnsibleVarSource& source : AnsibleHostVarSources(s.inventory, h, &s.files)) {
          for (size_t i = 0; i < names.size(); ++i) {
            if (source.var.name == names[i]) want[i] = source.var.value;
          }
        }
        const std::span<const yaml::Node* const> got = last.Of(h);
        ASSERT_EQ(got.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
          EXPECT_EQ(got[i], want[i]) << c.what << ": " << s.inventory.hosts[h].name << " " << names[i];
      }
    }
  }
}

}  // namespace
}  // namespace types
