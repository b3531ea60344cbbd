// TEMPORARY: a minimal reader of the inventory as Ansible builds it, only so
// that this branch links and its JSON output can be tried end to end. The
// full reader replaces this file.
#include <algorithm>
#include <unordered_map>

#include "types/ansible_inventory.h"
#include "utils/path.h"
#include "yaml/reader.h"

namespace types {
namespace {

// Turns the parsed YAML tree into index-linked groups and hosts. Groups and hosts refer to each
// other by position in the inventory's vectors, and the two name maps give a repeated name its
// first index again. ReadAnsibleInventory first creates the built-in groups, then passes each
// top-level group to Parse, which recurses through children. Finish must run last, since it needs
// every parent link and host membership.
class StubReader {
 public:
  explicit StubReader(AnsibleInventory& inv) : inv_(inv) {}

  uint32_t Group(const std::string& name) {
    // The current size is the index the new entry will get, so map and vector stay in step only if
    // nothing else appends groups.
    auto [it, added] = groupIndex_.try_emplace(name, static_cast<uint32_t>(inv_.groups.size()));
    if (added) inv_.groups.push_back(AnsibleGroup{name, {}, {}, {}, {}, 0});
    return it->second;
  }

  uint32_t Host(const std::string& name) {
    auto [it, added] = hostIndex_.try_emplace(name, static_cast<uint32_t>(inv_.hosts.size()));
    if (added) inv_.hosts.push_back(AnsibleHost{name, {}, {}});
    return it->second;
  }

  utils::Error Parse(uint32_t g, const yaml::Node& data) {
    const yaml::Node& d = *data.Target();
    // A group without a mapping as its body, such as an empty one, is accepted and adds nothing.
    if (!d.IsMapping()) return {};
    for (const AnsiblePair& section : AnsiblePairs(d)) {
      const std::string key = AnsibleName(*section.key);
      if (key == "vars") {
        for (const AnsiblePair& p : AnsiblePairs(*section.value))
          inv_.groups[g].vars.push_back({AnsibleName(*p.key), p.value});
      } else if (key == "children") {
        for (const AnsiblePair& p : AnsiblePairs(*section.value)) {
          if (!IsAnsibleText(*p.key)) return utils::Error("yaml: a group name that is not text");
          // Kept as an index, not a reference: the recursive Parse may append groups and
          // reallocate the vector.
          uint32_t child = Group(AnsibleName(*p.key));
          if (auto err = Parse(child, *p.value)) return err;
          link(g, child);
        }
      } else if (key == "hosts") {
        for (const AnsiblePair& p : AnsiblePairs(*section.value)) {
          if (!IsAnsibleText(*p.key)) return utils::Error("yaml: a host name that is not text");
          uint32_t h = Host(AnsibleName(*p.key));
          AnsibleHost& host = inv_.hosts[h];
          // A host listed again under the same group joins it once, but its variables are still
          // appended below.
          if (std::find(host.groups.begin(), host.groups.end(), g) == host.groups.end()) {
            host.groups.push_back(g);
            inv_.groups[g].hosts.push_back(h);
          }
          for (const AnsiblePair& v : AnsiblePairs(*p.value)) host.vars.push_back({AnsibleName(*v.key), v.value});
        }
      }
    }
    return {};
  }

  void Finish() {
    // Starts at 2 to skip all and ungrouped; a group that nobody lists as a child hangs under all.
    for (uint32_t g = 2; g < inv_.groups.size(); ++g) {
      if (inv_.groups[g].parents.empty()) link(0, g);
    }
    // ungrouped holds the hosts that are in no other group.
    std::vector<uint32_t> ungrouped;
    for (uint32_t h = 0; h < inv_.hosts.size(); ++h) {
      AnsibleHost& host = inv_.hosts[h];
      bool other = false;
      // Indices 0 and 1 don't count as other groups: a host in {0, 1} stays in ungrouped, while
      // one in {1, 3} ends with {3}.
      for (uint32_t g : host.groups) other = other || g > 1;
      std::erase(host.groups, 1u);
      if (!other) {
        host.groups.push_back(1);
        ungrouped.push_back(h);
      }
    }
    inv_.groups[1].hosts = ungrouped;
    // Depth: a child one more than its deepest parent.
    for (bool changed = true; changed;) {
      changed = false;
      for (AnsibleGroup& group : inv_.groups) {
        for (uint32_t p : group.parents) {
          if (group.depth < inv_.groups[p].depth + 1) {
            group.depth = inv_.groups[p].depth + 1;
            changed = true;
          }
        }
      }
    }
  }

  // Records the edge on both sides, once per pair.
  void link(uint32_t parent, uint32_t child) {
    auto& children = inv_.groups[parent].children;
    if (std::find(children.begin(), children.end(), child) != children.end()) return;
    children.push_back(child);
    inv_.groups[child].parents.push_back(parent);
  }

 private:
  AnsibleInventory& inv_;
  std::unordered_map<std::string, uint32_t> groupIndex_;
  std::unordered_map<std::string, uint32_t> hostIndex_;
};

}  // namespace

utils::Result<AnsibleInventory> ReadAnsibleInventory(const std::string& dir) {
  auto doc = yaml::ParseFile(utils::JoinPath(dir, "hosts.yml"));
  if (!doc) return doc.error();
  AnsibleInventory inv;
  // The inventory keeps the document because its variables point at the document's nodes.
  inv.document = *doc;
  StubReader reader(inv);
  // These two calls must come first: Finish relies on all being 0 and ungrouped being 1.
  reader.Group("all");
  reader.Group("ungrouped");
  reader.link(0, 1);
  const yaml::Node* root = inv.document->root;
  if (root == nullptr || !root->Target()->IsMapping())
    return utils::Error("yaml: hosts.yml is not an inventory Ansible reads");
  for (const AnsiblePair& p : AnsiblePairs(*root)) {
    if (!IsAnsibleText(*p.key)) return utils::Error("yaml: a group name that is not text");
    if (auto err = reader.Parse(reader.Group(AnsibleName(*p.key)), *p.value)) return err;
  }
  reader.Finish();
  return inv;
}

}  // namespace types
