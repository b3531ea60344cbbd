// The inventory as ansible-inventory --list prints it, from inventories
// built by hand: the precedence of variables, and the shape of the output.
#include "types/ansible_json.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "yaml/reader.h"

namespace types {
namespace {

// A group has to come after the parents it names, because build looks them up among the groups
// already added.
struct GroupSpec {
  std::string name;
  std::vector<std::string> parents;  // none: a child of all
  std::string vars;                  // a flow mapping
};

// An inventory of the groups given (after all and ungrouped) and one host h
// in the groups named, with one definition per flow mapping in hostDefs.
AnsibleInventory build(const std::vector<GroupSpec>& groups, const std::string& allVars,
                       const std::vector<std::string>& hostGroups, const std::vector<std::string>& hostDefs) {
  // The whole inventory is one YAML list: item 0 holds the variables of all, then comes one item a
  // group, then one a host definition. With two groups and two definitions the groups are items 1
  // and 2 and the definitions items 3 and 4.
  std::string text = "- " + allVars + "\n";
  for (const GroupSpec& g : groups) text += "- " + g.vars + "\n";
  for (const std::string& d : hostDefs) text += "- " + d + "\n";
  auto doc = yaml::Parse(text);
  EXPECT_TRUE(doc) << text;
  AnsibleInventory inv;
  // The variables and host definitions below are pointers to nodes of this document, so the
  // inventory has to hold on to it.
  inv.document = *doc;
  auto items = inv.document->root->Children();
  auto varsOf = [](const yaml::Node& m) {
    std::vector<AnsibleVar> vars;
    for (const AnsiblePair& p : AnsiblePairs(m)) vars.push_back({AnsibleName(*p.key), p.value});
    return vars;
  };
  // Groups refer to each other by index: all is 0 and ungrouped 1, so the first group given
  // becomes 2.
  inv.groups.push_back({"all", {}, {}, {}, varsOf(*items[0]), 0});
  inv.groups.push_back({"ungrouped", {}, {0}, {}, {}, 1});
  inv.groups[0].children.push_back(1);
  std::map<std::string, uint32_t> index{{"all", 0}, {"ungrouped", 1}};
  for (size_t i = 0; i < groups.size(); ++i) {
    const uint32_t g = static_cast<uint32_t>(inv.groups.size());
    index[groups[i].name] = g;
    AnsibleGroup group{groups[i].name, {}, {}, {}, varsOf(*items[1 + i]), 0};
    std::vector<std::string> parents =
        groups[i].parents.empty() ? std::vector<std::string>{"all"} : groups[i].parents;
    for (const std::string& p : parents) {
      group.parents.push_back(index.at(p));
      // The longest way up to all sets the depth. In the case with two paths, "both" has parents
      // at depths 1 and 3 and gets 4, while "zz" under a parent at depth 2 gets 3.
      group.depth = std::max(group.depth, inv.groups[index.at(p)].depth + 1);
      // The child's index is noted before the group itself is appended; that works because g is
      // the size of the list, which does not change until the push after this loop.
      inv.groups[index.at(p)].children.push_back(g);
    }
    inv.groups.push_back(group);
  }
  AnsibleHost host{"h", {}, {}};
  for (size_t i = 0; i < hostDefs.size(); ++i) host.definitions.push_back(items[1 + groups.size() + i]);
  for (const std::string& g : hostGroups) {
    // Membership is kept on both sides, the host's groups and the group's hosts; 0 is the index of
    // h, the only host.
    host.groups.push_back(index.at(g));
    inv.groups[index.at(g)].hosts.push_back(0);
  }
  inv.hosts.push_back(host);
  // The priority as the reader of hosts.yml makes it.
  for (AnsibleGroup& g : inv.groups) {
    for (const AnsibleVar& v : g.vars) {
      // The priority is kept as text, and a value that yields none counts as "1". Groups without
      // the variable keep the priority that AnsibleGroup starts with.
      if (v.name == "ansible_group_priority") g.priority = AnsibleGroupPriority(*v.value).value_or("1");
    }
  }
  return inv;
}

// The JSON text of variable v of host h in the list output, or "-".
std::string valueOfV(const AnsibleInventory& inv) {
  auto text = AnsibleInventoryJson(inv, false);
  if (!text) return "error: " + text.error().message();
  // The search goes by indentation: host names stand 12 spaces deep and their variables 16, so a
  // "v" nested inside another variable's value is not taken for the host's own.
  const size_t host = text->find("\n            \"h\": {");
  if (host == std::string::npos) return "-";
  const size_t end = text->find("\n            }", host);
  const size_t v = text->find("\n                \"v\": ", host);
  // "-" stands both for a host that is not listed and for a listed host without v.
  if (v == std::string::npos || v > end) return "-";
  const size_t from = v + std::string("\n                \"v\": ").size();
  // Only the rest of the line is taken, so a mapping comes out as just "{".
  std::string value = text->substr(from, text->find('\n', from) - from);
  // The comma is there when another variable follows, as w does in the case of "{v: first}" and
  // "{w: 1}".
  if (!value.empty() && value.back() == ',') value.pop_back();
  return value;
}

// The cases go from the weakest source to the strongest: all, then groups by depth, among equal
// depths by priority, among equal priorities by name, and last the host's definitions in their
// order. Priority counts only within one depth, so a parent with 99 still loses to its child. It
// is compared as a number: 10 beats 3, though as text "10" sorts before "3".
TEST(AnsibleInventoryJson, Precedence) {
  const struct {
    const char* what;
    std::vector<GroupSpec> groups;
    std::string allVars;
    std::vector<std::string> hostGroups;
    std::vector<std::string> hostDefs;
    std::string v;
  } cases[] = {
      {"all alone", {{"web", {}, "{}"}}, "{v: all}", {"web"}, {"{}"}, "\"all\""},
      {"a group over all", {{"web", {}, "{v: web}"}}, "{v: all}", {"web"}, {"{}"}, "\"web\""},
      {"a child over its parent, whatever the names",
       {{"zparent", {}, "{v: parent}"}, {"achild", {"zparent"}, "{v: child}"}},
       "{}",
       {"achild"},
       {"{}"},
       "\"child\""},
      {"a parent reaches the hosts of its child",
       {{"p", {}, "{v: parent}"}, {"c", {"p"}, "{}"}},
       "{}",
       {"c"},
       {"{}"},
       "\"parent\""},
      {"siblings without priority: the later name wins",
       {{"beta", {}, "{v: beta}"}, {"alpha", {}, "{v: alpha}"}},
       "{}",
       {"beta", "alpha"},
       {"{}"},
       "\"beta\""},
      {"siblings: the higher priority wins over the name",
       {{"beta", {}, "{v: beta}"}, {"alpha", {}, "{v: alpha, ansible_group_priority: 5}"}},
       "{}",
       {"beta", "alpha"},
       {"{}"},
       "\"alpha\""},
      {"a priority written as text counts as its number",
       {{"beta", {}, "{v: beta, ansible_group_priority: 3}"},
        {"alpha", {}, "{v: alpha, ansible_group_priority: '10'}"}},
       "{}",
       {"beta", "alpha"},
       {"{}"},
       "\"alpha\""},
      {"priority does not lift a parent over a child",
       {{"p", {}, "{v: parent, ansible_group_priority: 99}"}, {"c", {"p"}, "{v: child}"}},
       "{}",
       {"c"},
       {"{}"},
       "\"child\""},
      {"the deeper of two paths sets the depth",
       {{"a", {}, "{}"},
        {"b", {"a"}, "{}"},
        {"deep", {"b"}, "{v: deep}"},
        {"both", {"a", "deep"}, "{v: both}"},
        {"zz", {"b"}, "{v: zz}"}},
       "{}",
       {"both", "zz"},
       {"{}"},
       "\"both\""},
      {"the host over every group",
       {{"web", {}, "{v: web}"}},
       "{v: all}",
       {"web"},
       {"{v: host}"},
       "\"host\""},
      {"two definitions of one host: the later wins",
       {{"web", {}, "{}"}, {"db", {}, "{}"}},
       "{}",
       {"web", "db"},
       {"{v: first}", "{v: second}"},
       "\"second\""},
      {"a definition without v keeps the earlier one",
       {{"web", {}, "{}"}},
       "{}",
       {"web"},
       {"{v: first}", "{w: 1}"},
       "\"first\""},
      {"a later value replaces a mapping whole",
       {{"web", {}, "{v: {a: 1}}"}},
       "{v: {a: 0, b: 2}}",
       {"web"},
       {"{}"},
       "{"},
      {"no variable at all: the host is left out", {{"web", {}, "{}"}}, "{}", {"web"}, {"{}"}, "-"},
  };
  for (const auto& c : cases) {
    AnsibleInventory inv = build(c.groups, c.allVars, c.hostGroups, c.hostDefs);
    EXPECT_EQ(valueOfV(inv), c.v) << c.what;
  }
}

// The list gives the host its final variables and the groups none; the export leaves variables
// where they were written. So "varsonly" has an entry only in the export, while "empty" shows up
// in both just as a child of all. The children keep the order of definition, but groups and
// variables are sorted.
TEST(AnsibleInventoryJson, ShapeOfListAndExport) {
  AnsibleInventory inv = build({{"web", {}, "{tier: front, ansible_group_priority: 2}"},
                                {"empty", {}, "{}"},
                                {"varsonly", {}, "{x: 1}"}},
                               "{a: 1, v: {a: 1}}", {"web"}, {"{v: {b: 2}}"});
  // This part ends without a newline because the list closes the object here, while the export
  // goes on with a comma and "vars".
  const std::string groups =
      "    \"all\": {\n"
      "        \"children\": [\n"
      "            \"ungrouped\",\n"
      "            \"web\",\n"
      "            \"empty\",\n"
      "            \"varsonly\"\n"
      "        ]";
  auto list = AnsibleInventoryJson(inv, false);
  ASSERT_TRUE(list);
  // h gets a from all and tier from web. Its own v replaces the one of all whole, so {a: 1} leaves
  // no trace beside {b: 2}, and ansible_group_priority is not printed as a variable.
  EXPECT_EQ(*list,
            "{\n"
            "    \"_meta\": {\n"
            "        \"hostvars\": {\n"
            "            \"h\": {\n"
            "                \"a\": 1,\n"
            "                \"tier\": \"front\",\n"
            "                \"v\": {\n"
            "                    \"b\": 2\n"
            "                }\n"
            "            }\n"
            "        }\n"
            "    },\n" +
                groups +
                "\n"
                "    },\n"
                "    \"web\": {\n"
                "        \"hosts\": [\n"
                "            \"h\"\n"
                "        ]\n"
                "    }\n"
                "}\n");
  auto exported = AnsibleInventoryJson(inv, true);
  ASSERT_TRUE(exported);
  // Here h shows only its own v, and ansible_group_priority stays among the variables of web.
  EXPECT_EQ(*exported,
            "{\n"
            "    \"_meta\": {\n"
            "        \"hostvars\": {\n"
            "            \"h\": {\n"
            "                \"v\": {\n"
            "                    \"b\": 2\n"
            "                }\n"
            "            }\n"
            "        }\n"
            "    },\n" +
                groups +
                ",\n"
                "        \"vars\": {\n"
                "            \"a\": 1,\n"
                "            \"v\": {\n"
                "                \"a\": 1\n"
                "            }\n"
                "        }\n"
                "    },\n"
                "    \"varsonly\": {\n"
                "        \"vars\": {\n"
                "            \"x\": 1\n"
                "        }\n"
                "    },\n"
                "    \"web\": {\n"
                "        \"hosts\": [\n"
                "            \"h\"\n"
                "        ],\n"
                "        \"vars\": {\n"
                "            \"ansible_group_priority\": 2,\n"
                "            \"tier\": \"front\"\n"
                "        }\n"
                "    }\n"
                "}\n");
}

// Both groups hold h, since a group with neither hosts, children nor variables gets no entry; that
// is why ungrouped is missing from the expected keys.
TEST(AnsibleInventoryJson, GroupNamesSortAroundMeta) {
  // "_" sorts after capitals and before small letters.
  AnsibleInventory inv = build({{"Web", {}, "{}"}, {"db", {}, "{}"}}, "{}", {"Web", "db"}, {"{}"});
  auto list = AnsibleInventoryJson(inv, false);
  ASSERT_TRUE(list);
  std::string keys;
  // Exactly four spaces before the quote pick out the top-level keys. The opening quote is at + 5,
  // and the length takes in both quotes: for "Web" the closing one is at + 9, which gives 5
  // characters.
  for (size_t at = list->find("\n    \""); at != std::string::npos; at = list->find("\n    \"", at + 1))
    keys += list->substr(at + 5, list->find('"', at + 6) - at - 4) + " ";
  EXPECT_EQ(keys, "\"Web\" \"_meta\" \"all\" \"db\" ");
}

}  // namespace
}  // namespace types
