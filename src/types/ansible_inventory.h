// hosts.yml as Ansible builds its inventory from it: groups and hosts in
// Ansible's order, memberships, and the variables each definition sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "types/ansible_values.h"
#include "utils/error.h"
#include "yaml/node.h"

namespace types {

struct AnsibleVar {
  std::string name;         // as AnsibleName reads the key
  const yaml::Node* value;  // in the document of the inventory
};

struct AnsibleGroup {
  std::string name;
  std::vector<uint32_t> children;  // indices into AnsibleInventory::groups, in Ansible's order
  std::vector<uint32_t> parents;   // the same
  std::vector<uint32_t> hosts;     // its own hosts, indices into AnsibleInventory::hosts, in Ansible's order
  std::vector<AnsibleVar> vars;    // as its vars tables set them, in document order
  int depth = 0;                   // as Ansible counts it: all is 0, a child one more than its deepest parent
};

struct AnsibleHost {
  std::string name;
  std::vector<AnsibleVar> vars;   // its own definitions' variables, in document order
  std::vector<uint32_t> groups;   // groups whose own hosts it is, in the order it joined them
};

struct AnsibleInventory {
  std::shared_ptr<const yaml::Document> document;  // what the vars point into
  std::vector<AnsibleGroup> groups;                // groups[0] is all, groups[1] ungrouped
  std::vector<AnsibleHost> hosts;                  // in order of first appearance
};

// Reads hosts.yml of dir as Ansible's YAML inventory reader does. A file
// that reader would not take is an error, never an empty inventory.
utils::Result<AnsibleInventory> ReadAnsibleInventory(const std::string& dir);

}  // namespace types
