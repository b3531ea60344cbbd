#include "types/ini_inventory.h"

#include <gtest/gtest.h>

#include <string>

#include "types/ansible_values.h"

namespace types {
namespace {

// The inventory in one line a group: "name: children | hosts", then each
// host with its variables as JSON, in Ansible's order; or the error.
std::string summary(std::string_view text) {
  auto inv = ReadIniInventory(text, "hosts.ini");
  if (!inv) return inv.error().message();
  std::string out;
  for (const AnsibleGroup& g : inv->groups) {
    out += g.name + ":";
    for (uint32_t c : g.children) out += " " + inv->groups[c].name;
    out += " |";
    for (uint32_t h : g.hosts) out += " " + inv->hosts[h].name;
    for (const AnsibleVar& v : g.vars) {
      out += " " + v.name + "=";
      AppendAnsibleJson(out, *v.value, 0);
    }
    out += "\n";
  }
  for (const AnsibleHost& h : inv->hosts) {
    out += h.name + ":";
    for (const AnsibleVar& v : HostVars(h)) {
      out += " " + v.name + "=";
      AppendAnsibleJson(out, *v.value, 0);
    }
    out += "\n";
  }
  return out;
}

TEST(IniInventory, ReadsAsAnsibleDoes) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      // Hosts before a section are ungrouped; [all] hosts join ungrouped
      // after them; a host in another group leaves ungrouped.
      {"a\nb\n[all]\nc\nb\n[g]\nb\n", "all: ungrouped g | c b\nungrouped: | a c\ng: | b\na:\nb:\nc:\n"},
      // A child named before its group joins when the group's header comes;
      // groups without a parent go under all in the order they were made.
      {"[p:children]\nc\n[q]\n[c]\nh\n", "all: ungrouped p q |\nungrouped: |\np: c |\nq: |\nc: | h\nh:\n"},
      // A port counts where the host first appears; variables accumulate,
      // the later one last.
      {"[a]\nh:22 x=1\n[b]\nh:33 x=2 y=yes\n",
       "all: ungrouped a b |\nungrouped: |\na: | h\nb: | h\nh: ansible_port=22 x=1 x=2 y=\"yes\"\n"},
      // A "#" ends a host line even inside a word; quotes keep it.
      {"[g]\nh a=x#y b=1\nk c='#' d=\"1\"\n",
       "all: ungrouped g |\nungrouped: |\ng: | h k\nh: a=\"x\"\nk: c=\"#\" d=1\n"},
      // A host named like a group gives its variables to the group.
      {"[web]\nw\n[g]\nweb v=1\n",
       "all: ungrouped web g |\nungrouped: |\nweb: | w v=1\ng: | web\nw:\nweb:\n"},
      // Ranges, and a [:vars] value with a comment after a literal.
      {"[g]\nn[1:2]\n[g:vars]\np = 8 # c\n", "all: ungrouped g |\nungrouped: |\ng: | n1 n2 p=8\nn1:\nn2:\n"},
      // Refusals name the line.
      {"[g]\nh a=\"x\n", "Ansible не примет hosts.ini: строка 2: не закрыта кавычка: h a=\"x"},
      {"[g]\nh\n\n[g:vars]\nv=1\nno equals\n",
       "Ansible не примет hosts.ini: строка 6: ожидалось ключ=значение, а написано \"no equals\""},
      {"[x:vars]\nv=1\n",
       "Ansible не примет hosts.ini: строка 1: секция [x:vars] для группы, которая нигде не задана"},
      {"[g]\nh v={1}\n",
       "hosts.ini: строка 2: значение {1} Ansible прочтёт, но не сможет вывести "
       "(множество)"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(c.text), c.want) << c.text;
}

TEST(IniInventory, WarnsOfGroupNamesAnsibleWarnsOf) {
  auto inv = ReadIniInventory("[web-servers]\nw\n[db.main]\nd\n", "hosts.ini");
  ASSERT_TRUE(inv);
  ASSERT_EQ(inv->warnings.size(), 1u);
  EXPECT_EQ(inv->warnings[0],
            "в именах групп hosts.ini есть знаки, которых Ansible в них не ждёт (он их оставляет): "
            "\"web-servers\"");
}

}  // namespace
}  // namespace types
