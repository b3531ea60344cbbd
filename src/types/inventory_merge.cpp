// Two sources into one inventory. What the real ansible-inventory showed
// with -i A -i B on small pairs, and what this follows:
// - it settles once, after the last source: a group without a parent in A
//   that B makes a child of x stands under x alone, not under all too;
// - groups new in B come after A's (all's children: ungrouped, then those
//   attached to all while reading either source, then the groups left
//   without a parent, in the order they came into being);
// - a group's hosts are A's, then B's new ones; a host of A that B puts in
//   a group leaves ungrouped like any other;
// - a port written in B's name of a host A has already ("h1:2222") is
//   dropped: the port counts where the host first appears, in any source;
// - a variable set on both sides takes B's value, silently: a conflict the
//   import refuses.
#include "types/inventory_merge.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "types/ansible_values.h"
#include "utils/quote.h"

namespace types {
namespace {

constexpr uint32_t kMissing = UINT32_MAX;

// Keeps the documents both sources' variables point into.
struct Documents {
  std::shared_ptr<const yaml::Document> firstMade, secondDocument, secondMade;
};

// Appends the hosts of from that to lacks; seen is sized to the hosts
// and left all false.
void appendNewHosts(std::vector<uint32_t>& to, const std::vector<uint32_t>& from, std::vector<char>& seen) {
  for (uint32_t h : to) seen[h] = 1;
  for (uint32_t h : from) {
    if (!seen[h]) {
      seen[h] = 1;
      to.push_back(h);
    }
  }
  for (uint32_t h : to) seen[h] = 0;
}

std::string oneLine(std::string text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == '\n' || c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty() && out.back() != '[' && out.back() != '{' && c != ']' && c != '}') out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The variables both sides set with different values, as conflicts of
// what (a host or group named so).
void compareVars(const std::vector<AnsibleVar>& a, const std::vector<AnsibleVar>& b, const std::string& what,
                 const std::string& firstName, const std::string& secondName, SourceConflicts& conflicts) {
  for (const AnsibleVar& vb : b) {
    for (const AnsibleVar& va : a) {
      if (va.name != vb.name) continue;
      const std::string ta = AnsibleValueText(*va.value), tb = AnsibleValueText(*vb.value);
      if (ta != tb)
        conflicts.found.push_back(what + ": переменная " + utils::Quote(vb.name) + " в " + firstName + " " +
                                  ta + ", а в " + secondName + " " + tb);
    }
  }
}

}  // namespace

bool IsNamePortDefinition(const yaml::Node& definition) {
  // Made by the reader (line 0), with the plain key the readers give it;
  // the INI reader's own variables have quoted keys, a file's a line.
  if (!definition.IsMapping() || definition.Pairs() != 1 || definition.line != 0) return false;
  const yaml::Node* key = definition.Key(0);
  return key->line == 0 && key->style == yaml::Style::Plain && key->Text() == "ansible_port";
}

std::vector<AnsibleVar> LastVars(const std::vector<AnsibleVar>& vars) {
  std::vector<AnsibleVar> out;
  std::unordered_map<std::string_view, size_t> at;
  for (const AnsibleVar& v : vars) {
    auto [it, added] = at.try_emplace(v.name, out.size());
    if (added)
      out.push_back(v);
    else
      out[it->second] = v;
  }
  return out;
}

std::vector<AnsibleVar> LastHostVars(const AnsibleHost& host, bool skipNamePort) {
  std::vector<AnsibleVar> vars;
  for (size_t d = 0; d < host.definitions.size(); ++d) {
    const yaml::Node* definition = host.definitions[d];
    if (skipNamePort && d == 0 && IsNamePortDefinition(*definition)) continue;
    for (const AnsiblePair& pair : AnsiblePairs(*definition))
      vars.push_back({AnsibleName(*pair.key), pair.value, pair.key});
  }
  return LastVars(vars);
}

std::string AnsibleValueText(const yaml::Node& value) {
  std::string out;
  AppendAnsibleJson(out, value, 0);
  return out.find('\n') == std::string::npos ? out : oneLine(std::move(out));
}

AnsibleInventory MergeAnsibleSources(AnsibleInventory first, const AnsibleInventory& second,
                                     const std::string& firstName, const std::string& secondName,
                                     SourceConflicts& conflicts) {
  auto keep = std::make_shared<Documents>(Documents{first.made, second.document, second.made});
  first.made = std::shared_ptr<const yaml::Document>(keep, keep->firstMade.get());
  first.warnings.insert(first.warnings.end(), second.warnings.begin(), second.warnings.end());

  std::unordered_map<std::string, uint32_t> groupAt, hostAt;
  for (uint32_t g = 0; g < first.groups.size(); ++g) groupAt.emplace(first.groups[g].name, g);
  for (uint32_t h = 0; h < first.hosts.size(); ++h) hostAt.emplace(first.hosts[h].name, h);

  // A name both a host and a group across the sources: Ansible would give
  // the host's variables to the group, or the group's place to the host.
  for (const AnsibleHost& h : second.hosts) {
    if (groupAt.count(h.name) && !hostAt.count(h.name))
      conflicts.found.push_back(utils::Quote(h.name) + " — группа в " + firstName + " и хост в " +
                                secondName);
  }
  for (const AnsibleGroup& g : second.groups) {
    if (hostAt.count(g.name) && !groupAt.count(g.name))
      conflicts.found.push_back(utils::Quote(g.name) + " — хост в " + firstName + " и группа в " +
                                secondName);
  }

  std::vector<uint32_t> groupMap(second.groups.size());
  for (uint32_t g = 0; g < second.groups.size(); ++g) {
    const AnsibleGroup& from = second.groups[g];
    auto [it, added] = groupAt.try_emplace(from.name, static_cast<uint32_t>(first.groups.size()));
    groupMap[g] = it->second;
    if (added) {
      first.groups.emplace_back();
      first.groups.back().name = from.name;
    } else {
      compareVars(LastVars(first.groups[it->second].vars), LastVars(from.vars),
                  "группа " + utils::Quote(from.name), firstName, secondName, conflicts);
    }
    std::vector<AnsibleVar>& vars = first.groups[it->second].vars;
    vars.insert(vars.end(), from.vars.begin(), from.vars.end());
  }
  // Children in second's order of groups: each parent's list grows in
  // second's order, which is all a parent's order depends on.
  for (uint32_t g = 0; g < second.groups.size(); ++g) {
    for (uint32_t c : second.groups[g].children) {
      if (utils::Error err = AddAnsibleChild(first, groupMap[g], groupMap[c]))
        conflicts.found.push_back(secondName + " вместе с " + firstName + ": " + err.message());
    }
  }

  std::vector<uint32_t> hostMap(second.hosts.size());
  for (uint32_t h = 0; h < second.hosts.size(); ++h) {
    const AnsibleHost& from = second.hosts[h];
    auto [it, added] = hostAt.try_emplace(from.name, static_cast<uint32_t>(first.hosts.size()));
    hostMap[h] = it->second;
    if (added) {
      AnsibleHost& made = first.hosts.emplace_back();
      made.name = from.name;
      made.definitions = from.definitions;
      if (from.first != kMissing) made.first = groupMap[from.first];
      continue;
    }
    AnsibleHost& to = first.hosts[it->second];
    compareVars(LastHostVars(to, false), LastHostVars(from, true), "хост " + utils::Quote(from.name),
                firstName, secondName, conflicts);
    for (size_t d = 0; d < from.definitions.size(); ++d) {
      if (d == 0 && IsNamePortDefinition(*from.definitions[d])) continue;
      to.definitions.push_back(from.definitions[d]);
    }
  }
  // Memberships: a host's groups and a group's hosts each grow by second's
  // new ones in second's order.
  for (uint32_t h = 0; h < second.hosts.size(); ++h) {
    AnsibleHost& to = first.hosts[hostMap[h]];
    for (uint32_t g : second.hosts[h].groups) {
      const uint32_t mg = groupMap[g];
      if (std::find(to.groups.begin(), to.groups.end(), mg) == to.groups.end()) {
        if (to.groups.empty() && to.first == kMissing) to.first = mg;
        to.groups.push_back(mg);
      }
    }
  }
  for (const AnsibleRange& r : second.ranges) {
    AnsibleRange& to = first.ranges.emplace_back(AnsibleRange{groupMap[r.group], r.key, {}});
    for (uint32_t h : r.hosts) to.hosts.push_back(hostMap[h]);
  }
  std::vector<char> seen(first.hosts.size());
  for (uint32_t g = 0; g < second.groups.size(); ++g) {
    std::vector<uint32_t> hosts;
    hosts.reserve(second.groups[g].hosts.size());
    for (uint32_t h : second.groups[g].hosts) hosts.push_back(hostMap[h]);
    appendNewHosts(first.groups[groupMap[g]].hosts, hosts, seen);
  }
  return first;
}

}  // namespace types
