// Host patterns on the model of an inventory: which hosts a limit selects,
// the order Ansible applies its terms in, subscripts, globs and regular
// expressions, and the patterns Ansible refuses. The expected hosts are
// what the real ansible-playbook -l selects for the same file.
#include "types/host_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "yaml/reader.h"

namespace types {
namespace {

// Hosts in the order they first appear: solo, web1, lb, web2, edge1, db1,
// db2, 10.0.0.1. web's hosts as Ansible walks the group: web1, lb, web2,
// then edge1 of its child edge. lb is a host of web and a group too.
const char* const kInventory =
    "all:\n"
    "  hosts:\n"
    "    solo:\n"
    "  children:\n"
    "    web:\n"
    "      hosts:\n"
    "        web1:\n"
    "        lb:\n"
    "        web2:\n"
    "      children:\n"
    "        edge:\n"
    "          hosts:\n"
    "            edge1:\n"
    "    db:\n"
    "      hosts:\n"
    "        db1:\n"
    "        web2:\n"
    "    lb:\n"
    "      hosts:\n"
    "        db2:\n"
    "    other:\n"
    "      hosts:\n"
    "        10.0.0.1:\n";

AnsibleInventory inventory() {
  auto doc = yaml::Parse(kInventory);
  EXPECT_TRUE(doc.ok());
  auto inv = BuildAnsibleInventory(std::move(*doc));
  EXPECT_TRUE(inv.ok());
  return std::move(*inv);
}

// The selected hosts joined by ",", in the inventory's order, or "error: "
// and the message.
std::string select(const AnsibleInventory& inv, const std::string& play, const std::string& limit) {
  auto hosts = SelectPlayHosts(inv, play, limit);
  if (!hosts) return "error: " + hosts.error().message();
  std::string out;
  for (uint32_t h : *hosts) out += (out.empty() ? "" : ",") + inv.hosts[h].name;
  return out;
}

TEST(HostPattern, SelectsWhatAnsiblePlaybookLimitSelects) {
  const AnsibleInventory inv = inventory();
  const struct {
    const char* pattern;
    const char* hosts;
  } cases[] = {
      // Implicit groups, and a group with its child's hosts.
      {"all", "solo,web1,lb,web2,edge1,db1,db2,10.0.0.1"},
      {"ungrouped", "solo"},
      {"web", "web1,lb,web2,edge1"},
      // Unions by comma, colon or white space; blanks and empty terms go.
      {"web,db", "web1,lb,web2,edge1,db1"},
      {"web:db", "web1,lb,web2,edge1,db1"},
      {"web db", "web1,lb,web2,edge1,db1"},
      {" web1 , db2 ", "web1,db2"},
      {",,web1", "web1"},
      // "&" then "!" after every union, wherever written; alone, from all.
      {"db:&web", "web2"},
      {"&web:db", "web2"},
      {"!db:web", "web1,lb,edge1"},
      // With a comma only commas split: "web:!db" is one term, of no host.
      {"web:!db,db", "web2,db1"},
      {"!db,web", "web1,lb,edge1"},
      {"web:db:!edge:&web", "web1,lb,web2"},
      {"!db", "solo,web1,lb,edge1,db2,10.0.0.1"},
      {"&db", "web2,db1"},
      // Subscripts over the group's order; [a:0] is the single host a.
      {"web[0]", "web1"},
      {"web[-1]", "edge1"},
      {"web[1:2]", "lb,web2"},
      {"web[2:]", "web2,edge1"},
      {"web[1-2]", "lb,web2"},
      {"web[2:0]", "web2"},
      {"web[3:1]", ""},
      {"nosuch[0]", ""},
      // [:1] is no subscript: a glob, that matches the host web1.
      {"web[:1]", "web1"},
      // Globs take the hosts of matching groups first (lb, edge1 with web),
      // then the matching hosts, repeats counted by a subscript.
      {"we*", "web1,lb,web2,edge1"},
      {"we*[1]", "lb"},
      {"we*[5]", "web2"},
      {"w?b1", "web1"},
      {"[ds]*", "solo,web2,db1,db2"},
      {"*2", "web2,db2"},
      // Regular expressions are anchored at the start only.
      {"~w", "web1,lb,web2,edge1"},
      {"~eb", ""},
      {"~.*2$", "web2,db2"},
      // A host's name is the host; under "!" and with a subscript the name
      // is the group's first.
      {"lb", "lb"},
      {"!lb", "solo,web1,lb,web2,edge1,db1,10.0.0.1"},
      {"lb[0]", "db2"},
      // Addresses: dots make a glob of hosts; a port keeps the term whole.
      {"10.0.0.1", "10.0.0.1"},
      {"10.0.0.*", "10.0.0.1"},
      {"db1:22", ""},
      {"nosuch", ""},
      // What Ansible refuses.
      {"web[4]", "error: в шаблоне хостов \"web[4]\" индекс за пределами списка хостов (их 4)"},
      {"solo:!web[-5]", "error: в шаблоне хостов \"web[-5]\" индекс за пределами списка хостов (их 4)"},
      {"~(", "error: неверное регулярное выражение в шаблоне хостов: \"~(\""},
      {"@hosts.txt", "error: шаблон хостов из файла (\"@hosts.txt\") не поддерживается"},
  };
  for (const auto& c : cases) EXPECT_EQ(select(inv, "all", c.pattern), c.hosts) << c.pattern;
}

// Names are matched as characters, as Python matches them, not as bytes.
TEST(HostPattern, RegularExpressionsAndGlobsSeeCharacters) {
  auto doc = yaml::Parse("all:\n  hosts:\n    сервер1:\n    web1:\n");
  ASSERT_TRUE(doc.ok());
  auto inv = BuildAnsibleInventory(std::move(*doc));
  ASSERT_TRUE(inv.ok());
  const struct {
    const char* pattern;
    const char* hosts;
  } cases[] = {
      {"~с.р", "сервер1"},
      {"~[а-я]+1", "сервер1"},
      {"с?рв*", "сервер1"},
      {"~web|с", "сервер1,web1"},
  };
  for (const auto& c : cases) EXPECT_EQ(select(*inv, "all", c.pattern), c.hosts) << c.pattern;
}

TEST(HostPattern, ThePlaysHostsBoundTheLimit) {
  const AnsibleInventory inv = inventory();
  EXPECT_EQ(select(inv, "web", "db"), "web2");
  EXPECT_EQ(select(inv, "db:other", "!web"), "db1,10.0.0.1");
  EXPECT_EQ(select(inv, "nosuch", "all"), "");
  EXPECT_EQ(select(inv, "", "all"), "");
}

TEST(HostPattern, SplitsAsAnsibleDoes) {
  const struct {
    const char* pattern;
    std::vector<std::string> terms;
  } cases[] = {
      {"a,b:c", {"a", "b:c"}},
      {" a b , ,c", {"a b", "c"}},
      {"web[1:3]:db", {"web[1:3]", "db"}},
      {"a:&b:!c", {"a", "&b", "!c"}},
      {"db1:22", {"db1:22"}},
      {"fe80::1", {"fe80::1"}},
      {"2001:db8::10[0]", {"2001:db8::10[0]"}},
      {"[fe80::1]:22", {"[fe80::1]:22"}},
      {"a:b:c:d", {"a", "b", "c", "d"}},
      {"\u00a0a\u3000", {"a"}},
      {" , ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitHostPattern(c.pattern), c.terms) << c.pattern;
}

TEST(HostPattern, GlobsMatchAsFnmatch) {
  const struct {
    const char* glob;
    const char* name;
    bool match;
  } cases[] = {
      {"w?b", "wёb", true},  // one character, two bytes
      {"[а-я]1", "ж1", true}, {"[!a]x", "bx", true}, {"[!a]x", "ax", false}, {"[a-c]1", "b1", true},
      {"[]]", "]", true},     {"[", "[", true},      {"*", "", true},        {"a*b*c", "aXbYc", true},
      {"a*b", "acbd", false}, {"web", "Web", false}, {"web", "web1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatch(c.glob, c.name), c.match) << c.glob << " " << c.name;
}

}  // namespace
}  // namespace types
