// The inventory as Ansible builds it: group and host order, memberships,
// depths, variables in document order, host patterns, and the files
// Ansible's YAML inventory reader refuses. The expected shapes are what the
// real ansible-inventory prints for the same files.
#include "types/ansible_inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "yaml/reader.h"

namespace types {
namespace {

utils::Result<AnsibleInventory> build(const std::string& text) {
  auto doc = yaml::Parse(text);
  if (!doc) return doc.error();
  return BuildAnsibleInventory(std::move(*doc));
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

// One line per group: name, depth, children, parents and own hosts; then
// one per host: name, groups and variables (name=text) in their order.
std::string shape(const AnsibleInventory& inv) {
  auto groups = [&](const auto& at) {
    std::vector<std::string> names;
    for (uint32_t g : at) names.push_back(inv.groups[g].name);
    return joined(names);
  };
  std::string out;
  for (const AnsibleGroup& g : inv.groups) {
    std::vector<std::string> hosts, vars;
    for (uint32_t h : g.hosts) hosts.push_back(inv.hosts[h].name);
    for (const AnsibleVar& v : g.vars) vars.push_back(v.name + "=" + std::string(v.value->Target()->Text()));
    out += "@" + g.name + " " + std::to_string(g.depth) + " children=" + groups(g.children) +
           " parents=" + groups(g.parents) + " hosts=" + joined(hosts) + " vars=" + joined(vars) + "\n";
  }
  for (const AnsibleHost& h : inv.hosts) {
    std::vector<std::string> vars;
    for (const AnsibleVar& v : HostVars(h))
      vars.push_back(v.name + "=" + std::string(v.value->Target()->Text()));
    out += h.name + " groups=" + groups(h.groups) + " vars=" + joined(vars) + "\n";
  }
  return out;
}

TEST(AnsibleInventory, GroupsHostsAndDepthsInAnsiblesOrder) {
  // A top-level group before all, a group under two parents, one reached
  // three deep and at the top level, vars at every level and twice for one
  // group, a host in several groups, hosts under all.hosts only.
  auto inv = build(
      "top:\n  hosts:\n    t1: {a: 1}\n"
      "all:\n"
      "  vars: {v: all}\n"
      "  hosts:\n    loose:\n    t1: {a: 2}\n"
      "  children:\n"
      "    web:\n"
      "      vars: {v: web}\n"
      "      hosts:\n        w2:\n        w1: {x: 1}\n"
      "      children:\n"
      "        inner:\n"
      "          children:\n            deep:\n              hosts: {w1: {x: 2}, d1: }\n"
      "ops:\n  children:\n    web:\n      vars: {v: ops-web}\n    deep:\n"
      "ungrouped:\n  hosts:\n    u1:\n    w1:\n");
  ASSERT_TRUE(inv) << inv.error().message();
  EXPECT_EQ(shape(*inv),
            "@all 0 children=ungrouped,web,top,ops parents= hosts=loose,t1 vars=v=all\n"
            "@ungrouped 1 children= parents=all hosts=u1,loose vars=\n"
            "@top 1 children= parents=all hosts=t1 vars=\n"
            "@web 2 children=inner parents=all,ops hosts=w2,w1 vars=v=web,v=ops-web\n"
            "@inner 3 children=deep parents=web hosts= vars=\n"
            "@deep 4 children= parents=inner,ops hosts=w1,d1 vars=\n"
            "@ops 1 children=web,deep parents=all hosts= vars=\n"
            "t1 groups=top,all vars=a=1,a=2\n"
            "loose groups=all,ungrouped vars=\n"
            "w2 groups=web vars=\n"
            "w1 groups=web,deep vars=x=1,x=2\n"
            "d1 groups=deep vars=\n"
            "u1 groups=ungrouped vars=\n");
}

// ungrouped keeps a host only while it is in no other group, through
// ungrouped's own parents too; hosts in no group come after those written
// there, in the order they first appear.
TEST(AnsibleInventory, UngroupedAsAnsibleSettlesIt) {
  const struct {
    const char* file;
    const char* ungrouped;
  } cases[] = {
      {"all:\n  hosts: {b: , a: }\nungrouped:\n  hosts: {c: , a: }\n",
       "@ungrouped 1 children= parents=all hosts=c,a,b"},
      {"ungrouped:\n  hosts: {a: , b: }\nweb:\n  hosts: {a: }\n",
       "@ungrouped 1 children= parents=all hosts=b"},
      {"web:\n  children:\n    ungrouped:\n      hosts: {a: }\nall:\n  hosts: {b: }\n",
       "@ungrouped 2 children= parents=all,web hosts=b"},
      {"web:\n", "@ungrouped 1 children= parents=all hosts="},
  };
  for (const auto& c : cases) {
    auto inv = build(c.file);
    ASSERT_TRUE(inv) << c.file << inv.error().message();
    const std::string s = shape(*inv);
    EXPECT_EQ(s.substr(s.find("@ungrouped"), s.find(" vars=", s.find("@ungrouped")) - s.find("@ungrouped")),
              c.ungrouped)
        << c.file;
  }
}

// Host names are patterns: ranges expand (the first outermost, zero-padded
// numbers keep their width, letters run a-z then A-Z), and a port after a
// host name becomes ansible_port where the host first appears.
TEST(AnsibleInventory, HostPatterns) {
  const struct {
    const char* key;
    const char* hosts;  // name=port of each host, the port empty when none
  } cases[] = {
      {"web1", "web1="},
      {"www[01:03].ex", "www01.ex=,www02.ex=,www03.ex="},
      {"h[1:03]", "h1=,h2=,h3="},
      {"n[0:10:5]", "n0=,n5=,n10="},
      {"h[:2]", "h0=,h1=,h2="},
      {"h[ 1:2]", "h1=,h2="},
      {"x[1:2]y[a:b]", "x1ya=,x1yb=,x2ya=,x2yb="},
      {"h[y:B]", "hy=,hz=,hA=,hB="},
      {"r[3:1]", ""},
      {"h]", "h]="},
      {"h[1:2]]", "h1]=,h2]="},
      {"cache.ex:6380", "cache.ex=6380"},
      {"a:022", "a=22"},
      {"w[1:2]:2200", "w1=2200,w2=2200"},
      {"é:22", "é=22"},
      {"'[fe80::1]:22'", "fe80::1=22"},
      {"fe80::1", "fe80::1="},
      {"fe80::[1:2]", "fe80::1=,fe80::2="},
      {"a:b", "a:b="},
      {"a:", "a:="},
      {"a b:22", "a b:22="},
      {"a.:22", "a.:22="},
      {"-a:22", "-a:22="},
      {"h[1:2]:x", "h1:x=,h2:x="},
  };
  for (const auto& c : cases) {
    auto inv = build(std::string("web:\n  hosts:\n    ") + c.key + ":\n");
    ASSERT_TRUE(inv) << c.key << ": " << inv.error().message();
    std::vector<std::string> hosts;
    for (const AnsibleHost& h : inv->hosts) {
      std::string port;
      for (const AnsibleVar& v : HostVars(h)) {
        if (v.name == "ansible_port") port = v.value->Text();
      }
      hosts.push_back(h.name + "=" + port);
    }
    EXPECT_EQ(joined(hosts), c.hosts) << c.key;
  }
  // The port counts where the host first appears, before the variables
  // written there; later patterns with a port add nothing.
  auto inv = build("web:\n  hosts:\n    h:2222: {ansible_port: 33}\n    h:2223:\n    g:\n    g:2224:\n");
  ASSERT_TRUE(inv);
  EXPECT_EQ(shape(*inv).substr(shape(*inv).find("h groups")),
            "h groups=web vars=ansible_port=2222,ansible_port=33\ng groups=web vars=\n");
}

// What Ansible takes with a shrug: a text for vars, hosts or children
// stands for that one key; a host's value that Python counts as false is a
// host without variables; an unknown key and a group that is no mapping are
// passed over with a warning; a file without a document is an empty
// inventory.
TEST(AnsibleInventory, WhatAnsibleTakesAnyway) {
  auto inv = build(
      "web:\n  hosts: text\n  children: kid\n  vars: v\n"
      "db:\n  hosts: {a: [], b: '', c: ~, d: {}}\n  other: {x: 1}\n"
      "bad: [a]\n");
  ASSERT_TRUE(inv) << inv.error().message();
  EXPECT_EQ(shape(*inv),
            "@all 0 children=ungrouped,web,db parents= hosts= vars=\n"
            "@ungrouped 1 children= parents=all hosts= vars=\n"
            "@web 1 children=kid parents=all hosts=text vars=v=\n"
            "@kid 2 children= parents=web hosts= vars=\n"
            "@db 1 children= parents=all hosts=a,b,c,d vars=\n"
            "text groups=web vars=\n"
            "a groups=db vars=\n"
            "b groups=db vars=\n"
            "c groups=db vars=\n"
            "d groups=db vars=\n");
  EXPECT_EQ(
      joined(inv->warnings),
      "Ansible пропускает ключ \"other\" группы \"db\" (строка 7): в группе бывают только vars, children и "
      "hosts,Ansible пропускает группу \"bad\" (строка 8): это не отображение");

  for (const char* empty : {"", "# nothing here\n", "\n\n"}) {
    auto none = build(empty);
    ASSERT_TRUE(none) << empty;
    EXPECT_EQ(
        shape(*none),
        "@all 0 children=ungrouped parents= hosts= vars=\n@ungrouped 1 children= parents=all hosts= vars=\n");
  }
}

TEST(AnsibleInventory, FilesAnsibleRefuses) {
  const std::string refused = "Ansible не примет hosts.yml как инвентарь: ";
  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"- a\n", "строка 1: вместо групп (отображения) в начале файла список"},
      {"just text\n", "строка 1: вместо групп (отображения) в начале файла значение \"just text\""},
      {"---\n", "в файле нет ни одной группы"},
      {"web:\n  hosts: [a]\n", "строка 2: hosts группы \"web\" должны быть отображением, а это список"},
      {"web:\n  vars: [a]\n", "строка 2: vars группы \"web\" должны быть отображением, а это список"},
      {"web:\n  children: [a]\n", "строка 2: children группы \"web\" должны быть отображением, а это список"},
      {"web:\n  hosts:\n    a: [1]\n",
       "строка 3: переменные хоста \"a\" должны быть отображением, а это список"},
      {"web:\n  hosts:\n    a: {b: 1}\n  children:\n    c: [1]\n",
       "строка 5: группа \"c\" в children группы \"web\" нигде не задана"},
      {"a: {children: {b: {children: {a: }}}}\n",
       "строка 1: группа \"b\" в children группы \"a\" замыкает круг: \"a\" уже входит в неё"},
      {"a: {children: {a: }}\n", "строка 1: группа \"a\" не может быть своей же подгруппой"},
      {"all: {children: {all: }}\n", "строка 1: группа \"all\" не может быть своей же подгруппой"},
      {"web: {children: {all: }}\n",
       "строка 1: группа \"all\" в children группы \"web\" замыкает круг: \"web\" уже входит в неё"},
      {"~: {hosts: {a: }}\n", "строка 1: у группы нет имени"},
      {"'': {hosts: {a: }}\n", "строка 1: у группы пустое имя"},
      {"web: {hosts: {'': }}\n", "строка 1: у хоста пустое имя"},
      {"web: {hosts: {~: }}\n", "строка 1: у хоста нет имени"},
      {"web: {hosts: {'h[1:3:0]': }}\n",
       "строка 1: имя хоста \"h[1:3:0]\": шаг диапазона не может быть нулём"},
      {"web: {hosts: {'h[1-3]': }}\n",
       "строка 1: имя хоста \"h[1-3]\": диапазон пишется как [начало:конец] или [начало:конец:шаг]"},
      {"web: {hosts: {'h[1:]': }}\n", "строка 1: имя хоста \"h[1:]\": у диапазона нет конца"},
      {"web: {hosts: {'h[aa:bc]': }}\n",
       "строка 1: имя хоста \"h[aa:bc]\": начало диапазона не число и не буква"},
      {"web: {hosts: {'h[1:x]': }}\n", "строка 1: имя хоста \"h[1:x]\": конец диапазона не число и не буква"},
      {"web: {hosts: {'h[01:3]': }}\n",
       "строка 1: имя хоста \"h[01:3]\": у диапазона с нулями впереди начало и конец должны быть одной "
       "длины"},
      {"web: {hosts: {'h[': }}\n", "строка 1: имя хоста \"h[\": в имени не закрыта скобка диапазона \"[\""},
      {"web: {hosts: {'h[0:1000][0:1000]': }}\n",
       "строка 1: имя хоста \"h[0:1000][0:1000]\": диапазоны дают больше миллиона имён"},
      // The bound holds for the whole file, not for one key: an alias read
      // by eleven groups would otherwise make 1.1 million names.
      {"a: {hosts: &r {'h[0:999][0:99]': }}\nb: {hosts: *r}\nc: {hosts: *r}\nd: {hosts: *r}\n"
       "e: {hosts: *r}\nf: {hosts: *r}\ng: {hosts: *r}\nh: {hosts: *r}\ni: {hosts: *r}\nj: {hosts: *r}\n"
       "k: {hosts: *r}\n",
       "строка 1: имя хоста \"h[0:999][0:99]\": диапазоны дают больше миллиона имён"},
  };
  for (const auto& c : cases) {
    auto inv = build(c.file);
    ASSERT_FALSE(inv) << c.file;
    EXPECT_EQ(inv.error().message(), refused + c.message) << c.file;
  }
}

// The graph of one group or of all: children depth first, then own hosts;
// all lists no hosts of its own; a group under two parents shows twice.
TEST(AnsibleInventory, Graph) {
  auto inv = build(
      "a:\n  hosts: {h1: }\n  children:\n    b:\n      hosts: {h2: }\nc:\n  children:\n    b:\n"
      "all:\n  hosts: {h3: , h1: }\n");
  ASSERT_TRUE(inv);
  EXPECT_EQ(AnsibleGraph(*inv, 0),
            "@all:\n  |--@ungrouped:\n  |  |--h3\n  |--@a:\n  |  |--@b:\n  |  |  |--h2\n  |  |--h1\n"
            "  |--@c:\n  |  |--@b:\n  |  |  |--h2\n");
  ASSERT_EQ(FindAnsibleGroup(*inv, "c"), 4);
  EXPECT_EQ(AnsibleGraph(*inv, 4), "@c:\n  |--@b:\n  |  |--h2\n");
  EXPECT_EQ(FindAnsibleGroup(*inv, "h1"), -1);
}

}  // namespace
}  // namespace types
