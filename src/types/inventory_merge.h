// Several inventory sources read into one, as ansible-inventory -i A -i B
// reads them: the second source's groups, hosts and variables added to what
// the first made, before the whole is settled once.
#pragma once

#include <string>
#include <vector>

#include "types/ansible_inventory.h"
#include "utils/error.h"

namespace types {

// Where two sources disagree in a way Ansible would settle silently (the
// later source's value winning, a host's variables landing on a group of
// its name) or not at all (a loop of children): each conflict in the
// operator's words, naming the sources by firstName and secondName.
struct SourceConflicts {
  std::vector<std::string> found;
};

// Adds second, an inventory as read and not yet settled (ReadAnsibleSource,
// ReadIniInventory without settle), to first, one in the same state, as
// Ansible reads a second source into the inventory of the first: groups and
// hosts new to first come after first's in second's order; a group's
// variables, children and hosts, and a host's groups and definitions, are
// first's followed by second's; a port in a host's name counts only where
// the host first appears, so second's is dropped for a host of first. The
// result is not settled (SettleAnsibleInventory does it), and keeps both
// sources' documents alive. Conflicts (a name that is a host in one source
// and a group in the other, a variable of one host or group with different
// values, a loop of children) go to conflicts; the merge goes on past them.
AnsibleInventory MergeAnsibleSources(AnsibleInventory first, const AnsibleInventory& second,
                                     const std::string& firstName, const std::string& secondName,
                                     SourceConflicts& conflicts);

// Whether definition is the {ansible_port: N} a reader made of a port in a
// host's name ("web:2222"), rather than variables written in the source.
bool IsNamePortDefinition(const yaml::Node& definition);

// A host's own variables as its definitions give them, each name once with
// the value that wins (the last), in the order the names first appear; a
// port of the name left out with skipNamePort.
std::vector<AnsibleVar> LastHostVars(const AnsibleHost& host, bool skipNamePort);

// The same for a group's variables.
std::vector<AnsibleVar> LastVars(const std::vector<AnsibleVar>& vars);

// The JSON text of a value as ansible-inventory prints it, on one line: what
// two sources are compared by.
std::string AnsibleValueText(const yaml::Node& value);

}  // namespace types
