// `hosts show --origin`: each variable's winning source, then those it
// overrides, in aligned columns.
#include "types/var_origins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace types {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(AnsibleHostOrigins, ListsTheWinnerThenWhatItOverrides) {
  TempDir dir;
  WriteFile(dir / "hosts.yml",
            "all:\n  vars:\n    v: inv_all\n    only: [1, {a: b}]\n  children:\n    web:\n      vars:\n"
            "        v: inv_web\n      hosts:\n        h:\n          v: inv_h\n          é: 1\n");
  ASSERT_EQ(::mkdir((dir / "group_vars").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "host_vars").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "host_vars/h").c_str(), 0755), 0);
  WriteFile(dir / "group_vars/all.yml", "# first\nv: gv_all\n");
  WriteFile(dir / "host_vars/h/a.yml", "v: hv_a\n");
  WriteFile(dir / "host_vars/h/b.yml", "\n\nv: hv_b\n");
  auto inventory = ReadAnsibleInventory(dir.path());
  ASSERT_TRUE(inventory);
  const uint32_t h = FindAnsibleHost(*inventory, "h");
  auto files = ReadInventoryVarsFiles(dir.path(), *inventory, VarsReach::Host, h);
  ASSERT_TRUE(files);
  // For v, b.yml beats a.yml within host_vars/h, and both beat the host's inline value;
  // group_vars/all.yml still outranks the inline value of the narrower group web. Padding counts
  // characters, not UTF-8 bytes: é takes two bytes but gets five spaces to fill the six-column
  // name field.
  EXPECT_EQ(AnsibleHostOrigins(*inventory, h, &*files),
            "only  [1, {\"a\": \"b\"}]  hosts.yml:4           группа all\n"
            "v     \"hv_b\"           host_vars/h/b.yml:3   хост h\n"
            "      \"hv_a\"           host_vars/h/a.yml:1   хост h\n"
            "      \"inv_h\"          hosts.yml:11          хост h\n"
            "      \"gv_all\"         group_vars/all.yml:2  группа all\n"
            "      \"inv_web\"        hosts.yml:8           группа web\n"
            "      \"inv_all\"        hosts.yml:3           группа all\n"
            "é     1                hosts.yml:12          хост h\n");
  // The vars files are still on disk, but no files argument is passed, so a host without inline
  // variables yields an empty string.
  WriteFile(dir / "hosts.yml", "all:\n  hosts:\n    h:\n");
  inventory = ReadAnsibleInventory(dir.path());
  ASSERT_TRUE(inventory);
  EXPECT_EQ(AnsibleHostOrigins(*inventory, 0), "");
}

}  // namespace
}  // namespace types
