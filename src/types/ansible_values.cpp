#include "types/ansible_values.h"

namespace types {

// A first cut: plain pairs and texts; YAML 1.1 reading comes next.
std::vector<AnsiblePair> AnsiblePairs(const yaml::Node& mapping) {
  std::vector<AnsiblePair> out;
  const yaml::Node& m = *mapping.Target();
  for (size_t i = 0; i < m.Pairs(); ++i) out.push_back({m.Key(i)->Target(), m.Value(i)->Target()});
  return out;
}

std::string AnsibleName(const yaml::Node& scalar) { return std::string(scalar.Target()->Text()); }

void AppendAnsibleJson(std::string& out, const yaml::Node& node, int) {
  out += '"';
  out += node.Target()->Text();
  out += '"';
}

}  // namespace types
