// Host patterns as ansible-playbook reads its --limit (-l) and a play's
// hosts: which hosts of the inventory a pattern selects. Built on the model
// of hosts.yml, so that the hosts the tool names are the hosts Ansible runs
// on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "types/ansible_inventory.h"
#include "utils/error.h"

namespace types {

// The terms of a pattern as Ansible splits it: at commas only when there is
// one, otherwise at colons and white space, a bracketed part ("web[1:3]")
// kept whole; each term trimmed, empty ones dropped. A text without commas
// that is one host address with a port or an IPv6 address stays one term.
std::vector<std::string> SplitHostPattern(std::string_view pattern);

// The hosts pattern selects, as a flag per host of inventory. The unions
// come first, then every "&" term, then every "!" term, wherever they are
// written; a pattern without a union term starts from all. A term is a
// host's name (that host, even where a group has that name too), a group's
// name, a glob or a "~regex" (anchored at the start), each with an optional
// subscript [i], [a:b] (inclusive) or [-i]. Fails on what Ansible refuses:
// a regular expression it cannot compile, a subscript out of range, a
// limit file ("@file").
utils::Result<std::vector<bool>> SelectHosts(const AnsibleInventory& inventory, std::string_view pattern);

// The hosts `ansible-playbook -l limit --list-hosts` lists for a play whose
// hosts are play: those both select, each once, in the order they first
// appear in hosts.yml. (Ansible 2.14 lists them in an order that changes
// from run to run; the file's order is one it may take.)
utils::Result<std::vector<uint32_t>> SelectPlayHosts(const AnsibleInventory& inventory, std::string_view play,
                                                     std::string_view limit);

// Whether name matches the glob as Python's fnmatch matches it on Linux:
// "*", "?", "[seq]" and "[!seq]" over whole characters, case-sensitive, the
// whole name.
bool GlobMatch(std::string_view glob, std::string_view name);

}  // namespace types
