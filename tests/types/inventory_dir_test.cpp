/*
 * Checks SkippedInventoryEntry against a table of entry names and the verdict wanted for each. The
 * near misses pin how exact the match is: "ini" has no dot before it, "group_vars2" merely begins
 * like a skipped name, and "hosts.ini.d" has the extension in the middle.
 */
#include "types/inventory_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The names Ansible passes over in a directory source, and near misses it
// reads.
TEST(SkippedInventoryEntry, AsAnsiblePassesOverThem) {
  struct Case {
    const char* name;
    bool skipped;
  } cases[] = {
      {".git", true},         {".hosts", true},    {"group_vars", true},   {"host_vars", true},
      {"vars_plugins", true}, {"hosts.ini", true}, {"hosts.cfg", true},    {"README.md", true},
      {"notes.txt", true},    {"doc.rst", true},   {"a.retry", true},      {"hosts~", true},
      {"x.pyc", true},        {"x.pyo", true},     {"x.swp", true},        {"x.bak", true},
      {"x.rpm", true},        {"x.orig", true},    {"hosts", false},       {"hosts.yml", false},
      {"prod.yaml", false},   {"ini", false},      {"group_vars2", false}, {"hosts.ini.d", false},
  };
  for (const Case& c : cases) EXPECT_EQ(types::SkippedInventoryEntry(c.name), c.skipped) << c.name;
}

}  // namespace
