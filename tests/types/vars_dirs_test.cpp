// group_vars/ and host_vars/: which files a name takes, what one file
// gives, and where the files' variables stand in a host's precedence.
#include "types/vars_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "types/ansible_json.h"

namespace types {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Makes each path under dir: one ending in "/" a directory, any other a
// file holding "a: 1", their parents as needed.
void layout(const TempDir& dir, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      ::mkdir((dir / path.substr(0, slash)).c_str(), 0755);
    if (!path.ends_with('/')) WriteFile(dir / path, "a: 1\n");
  }
}

TEST(FindVarsFiles, TakesTheFirstNameAndWalksDirectoriesAsAnsible) {
  struct Case {
    std::vector<std::string> paths;
    std::string name;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {{"group_vars/web.yml", "group_vars/web.yaml", "group_vars/web.json"}, "web", {"group_vars/web.yml"}},
      {{"group_vars/web", "group_vars/web.yml"}, "web", {"group_vars/web"}},
      {{"group_vars/web.yaml", "group_vars/web.json"}, "web", {"group_vars/web.yaml"}},
      {{"group_vars/web.json"}, "web", {"group_vars/web.json"}},
      // A directory hides the files beside it, even when it is empty.
      {{"group_vars/all/", "group_vars/all.yml"}, "all", {}},
      {{"group_vars/all/b.yml", "group_vars/all/a.yml", "group_vars/all/Z.yml", "group_vars/all.yml"},
       "all",
       {"group_vars/all/Z.yml", "group_vars/all/a.yml", "group_vars/all/b.yml"}},
      // Kept: no extension, .yml, .yaml, .json; entered: directories
      // without an extension, depth first in the order of names.
      {{"group_vars/all/net", "group_vars/all/x.txt", "group_vars/all/y.yaml", "group_vars/all/z.json",
        "group_vars/all/m/1.yml", "group_vars/all/n.d/1.yml", "group_vars/all/.hidden.yml",
        "group_vars/all/old.yml~", "group_vars/all/.git/config", "group_vars/all/q.yml/1.yml"},
       "all",
       {"group_vars/all/m/1.yml", "group_vars/all/net", "group_vars/all/y.yaml", "group_vars/all/z.json"}},
      // The name is taken whole: a dotted host name, an extension after it.
      {{"host_vars/db1.example.com", "host_vars/db1.yml"}, "db1.example.com", {"host_vars/db1.example.com"}},
      {{"host_vars/db1.example.com.yml"}, "db1.example.com", {"host_vars/db1.example.com.yml"}},
      {{"host_vars/web.yml"}, "db", {}},
      {{"group_vars/web.yml"}, "/web", {}},
      {{}, "web", {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    layout(dir, c.paths);
    const std::string kind = c.paths.empty() ? "group_vars" : c.paths[0].substr(0, c.paths[0].find('/'));
    auto found = FindVarsFiles(dir.path(), kind, c.name);
    ASSERT_TRUE(found) << c.name << ": " << found.error().message();
    EXPECT_EQ(*found, c.want) << c.paths[0] << " " << c.name;
  }
}

TEST(FindVarsFiles, FollowsASymlinkedDirectoryAndIgnoresAFileInItsPlace) {
  TempDir dir;
  layout(dir, {"shared/web.yml", "space/"});
  ASSERT_EQ(::symlink((dir / "shared").c_str(), (dir / "space/group_vars").c_str()), 0);
  auto found = FindVarsFiles(dir / "space", "group_vars", "web");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, std::vector<std::string>{"group_vars/web.yml"});
  layout(dir, {"other/host_vars"});
  found = FindVarsFiles(dir / "other", "host_vars", "web");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
}

// The variables of a file as "name=json" lines, or "error: message".
std::string readVars(const std::string& text) {
  auto file = ReadVarsText("group_vars/all.yml", text);
  if (!file) return "error: " + file.error().message();
  std::string out;
  for (const AnsibleVar& v : file->vars) {
    out += v.name + "=";
    AppendAnsibleJson(out, *v.value, 0);
    out += "\n";
  }
  return out;
}

TEST(ReadVarsText, ReadsJsonElseYamlAndRefusesWhatAnsibleCannotCombine) {
  const std::string kCombine =
      "error: Ansible не сможет объединить переменные из group_vars/all.yml: в начале файла ";
  struct Case {
    std::string text, want;
  };
  const std::vector<Case> cases = {
      {"a: yes\nb: 0777\nc: 1:30\nd: 1e3\n", "a=true\nb=511\nc=90\nd=\"1e3\"\n"},
      // JSON is JSON first: exponents are floats there, not texts.
      {R"({"d": 1e3, "e": 1.5E+2, "f": -0.0, "g": [NaN, -Infinity], "h": "x\/y\u00e9"})",
       "d=1000.0\ne=150.0\nf=-0.0\ng=[\n    NaN,\n    -Infinity\n]\nh=\"x/yé\"\n"},
      {"{\"a\": 1, \"a\": 2, \"b\": 3}", "a=2\nb=3\n"},
      {"a: 1\na: 2\n", "a=2\n"},
      {"x: !vault |\n  $ANSIBLE_VAULT;1.1;AES256\n  6162\n",
       "x={\n    \"__ansible_vault\": \"$ANSIBLE_VAULT;1.1;AES256\\n6162\\n\"\n}\n"},
      // Nothing at all: Ansible combines nothing and fails nothing.
      {"", ""},
      {"---\n", ""},
      {"# only a comment\n", ""},
      {"[]", ""},
      {"{}", ""},
      {"false", ""},
      {"no", ""},
      {"0", ""},
      {"0.0", ""},
      {"\"\"", ""},
      {"~", ""},
      {"- a\n", kCombine + "список, а не словарь переменных"},
      {"[1]", kCombine + "список, а не словарь переменных"},
      {"Just some notes about the servers.\n", kCombine + "текст, а не словарь переменных"},
      {"12", kCombine + "число, а не словарь переменных"},
      {"true", kCombine + "логическое значение, а не словарь переменных"},
      {"a: [1\n", "error: group_vars/all.yml: yaml: line 2: did not find expected ',' or ']'"},
      {"a: !custom 1\n", "error: group_vars/all.yml: yaml: line 1: Ansible не прочтёт тег !custom"},
      {"a: 1\n---\nb: 2\n",
       "error: group_vars/all.yml: в файле больше одного документа YAML, и Ansible его не прочтёт"},
      {"$ANSIBLE_VAULT;1.1;AES256\n6162\n",
       "error: Файл group_vars/all.yml зашифрован Ansible Vault: Ansible нужен пароль vault, чтобы его "
       "прочесть, и без пароля он не запустится"},
  };
  for (const Case& c : cases) EXPECT_EQ(readVars(c.text), c.want) << c.text;
}

// Host h's variables as `ansible-inventory --host h` prints them, for
// hosts.yml and the files given (path, content).
std::string hostJson(const std::string& hostsYml,
                     const std::vector<std::pair<std::string, std::string>>& files) {
  TempDir dir;
  std::vector<std::string> paths;
  for (const auto& f : files) paths.push_back(f.first);
  layout(dir, paths);
  for (const auto& f : files) WriteFile(dir / f.first, f.second);
  WriteFile(dir / "hosts.yml", hostsYml);
  auto inventory = ReadAnsibleInventory(dir.path());
  if (!inventory) return "error: " + inventory.error().message();
  const uint32_t h = FindAnsibleHost(*inventory, "h");
  auto vars = ReadInventoryVarsFiles(dir.path(), *inventory, VarsReach::Host, h);
  if (!vars) return "error: " + vars.error().message();
  return AnsibleHostJson(*inventory, h, &*vars);
}

TEST(InventoryVarsFiles, StandInAnsiblesPrecedence) {
  // h is in child (under parent); every source sets v, and the last in
  // Ansible's order wins.
  const std::string inventory =
      "all:\n  vars: {v: inv_all}\n  children:\n    parent:\n      vars: {v: inv_parent}\n"
      "      children:\n        child:\n          vars: {v: inv_child}\n          hosts:\n"
      "            h: {v: inv_host}\n";
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string want;  // v's value
  };
  const std::vector<Case> cases = {
      {{}, "inv_host"},
      // A group's file beats every group written in hosts.yml, even a child.
      {{{"group_vars/all.yml", "v: gv_all"}}, "inv_host"},
      {{{"host_vars/h.yml", "v: hv"}, {"group_vars/child.yml", "v: gv_child"}}, "hv"},
      // Later files of one directory replace earlier keys, whole.
      {{{"host_vars/h/a.yml", "v: a"}, {"host_vars/h/b.yml", "v: b"}}, "b"},
  };
  for (const Case& c : cases) {
    const std::string out = hostJson(inventory, c.files);
    EXPECT_NE(out.find("\"v\": \"" + c.want + "\""), std::string::npos) << out;
  }
  // Without the host's own value, the group order shows: inventory groups,
  // then group_vars/all, then group_vars of the groups by depth.
  const std::string noOwn =
      "all:\n  vars: {v: inv_all, w: inv_all}\n  children:\n    parent:\n      vars: {v: inv_parent}\n"
      "      children:\n        child:\n          vars: {v: inv_child, u: inv_child}\n          hosts:\n"
      "            h:\n";
  EXPECT_EQ(hostJson(noOwn, {{"group_vars/all.yml", "v: gv_all\nu: gv_all\n"}}),
            "{\n    \"u\": \"gv_all\",\n    \"v\": \"gv_all\",\n    \"w\": \"inv_all\"\n}\n");
  EXPECT_EQ(hostJson(noOwn, {{"group_vars/all.yml", "v: gv_all"},
                             {"group_vars/child.yml", "v: gv_child"},
                             {"group_vars/parent.yml", "v: gv_parent\nw: gv_parent"}}),
            "{\n    \"u\": \"inv_child\",\n    \"v\": \"gv_child\",\n    \"w\": \"gv_parent\"\n}\n");
  // Top-level keys are replaced, never merged.
  EXPECT_EQ(hostJson("all:\n  hosts:\n    h: {m: {a: 1}}\n", {{"host_vars/h", "m: {b: 2}\n"}}),
            "{\n    \"m\": {\n        \"b\": 2\n    }\n}\n");
  EXPECT_EQ(hostJson("all:\n  hosts:\n    h:\n", {}), "{}\n");
}

TEST(InventoryVarsFiles, ReadOnlyTheFilesTheCommandNeeds) {
  TempDir dir;
  WriteFile(dir / "hosts.yml",
            "all:\n  children:\n    web:\n      hosts:\n        h1:\n    db:\n      hosts:\n        h2:\n"
            "    empty:\n");
  layout(dir, {"group_vars/", "host_vars/"});
  WriteFile(dir / "group_vars/empty.yml", "[1]\n");
  WriteFile(dir / "group_vars/nothing.yml", "[1]\n");
  WriteFile(dir / "host_vars/h2", "[1]\n");
  auto inventory = ReadAnsibleInventory(dir.path());
  ASSERT_TRUE(inventory);
  const std::string h2 =
      "Ansible не сможет объединить переменные из host_vars/h2: в начале файла список, а не "
      "словарь переменных";
  const std::string empty =
      "Ansible не сможет объединить переменные из group_vars/empty.yml: в начале файла "
      "список, а не словарь переменных";
  EXPECT_TRUE(
      ReadInventoryVarsFiles(dir.path(), *inventory, VarsReach::Host, FindAnsibleHost(*inventory, "h1")));
  auto list = ReadInventoryVarsFiles(dir.path(), *inventory, VarsReach::List);
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message(), h2);
  auto exported = ReadInventoryVarsFiles(dir.path(), *inventory, VarsReach::Export);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().message(), empty);
  WriteFile(dir / "host_vars/h2", "x: 1\n");
  EXPECT_TRUE(ReadInventoryVarsFiles(dir.path(), *inventory, VarsReach::List));
}

}  // namespace
}  // namespace types
