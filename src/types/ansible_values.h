// Reading values as Ansible reads an inventory: YAML 1.1 scalars (yes/no,
// 0755, 1:30, timestamps ...), merge keys, aliases expanded, !vault and
// !unsafe, and their JSON text as ansible-inventory prints it.
#pragma once

#include <string>
#include <vector>

#include "yaml/node.h"

namespace types {

// A key-value pair of a mapping as Ansible sees the mapping: aliases
// followed, merge keys (<<) applied, of a key repeated only the last.
struct AnsiblePair {
  const yaml::Node* key;
  const yaml::Node* value;
};

// The pairs of mapping (of an alias: of its target) in the order Ansible's
// dictionary keeps them.
std::vector<AnsiblePair> AnsiblePairs(const yaml::Node& mapping);

// The text Ansible makes of a scalar used as a name (a host, a group, a
// variable): its YAML 1.1 value turned into text.
std::string AnsibleName(const yaml::Node& scalar);

// Appends the JSON text of node's value, as ansible-inventory prints it
// (keys sorted, four spaces per level, Python's separators and float
// spelling), nested indent levels deep.
void AppendAnsibleJson(std::string& out, const yaml::Node& node, int indent);

}  // namespace types
