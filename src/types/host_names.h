// The rules a new host name must meet before it becomes a key of hosts.yml
// and the stem of vars/<name>.vars.yml: one name for hosts add and for the
// first server of a new space, so that both refuse the same names alike.
#pragma once

#include <string>

#include "utils/error.h"

namespace types {

// Refuses a host name that cannot stand as <name> in vars/<name>.vars.yml:
// "." and "..", and names holding "/" or a NUL byte. The empty name is
// allowed (its file is vars/.vars.yml).
utils::Error CheckHostFileName(const std::string& name);

// CheckHostFileName, and also refuses every name that Ansible would not read
// back as that one host, in the inventory or in the host pattern with which
// install reaches it (-l <name>): the empty name; a name that is not UTF-8
// (Ansible drops an inventory holding it); "[" and "]" (a range of
// hosts in an inventory key); "," and white space of any kind, line feeds
// among them (they split a pattern); ":" unless the whole name is an IPv6
// address in a form the pattern keeps whole (elsewhere ":" is a port in a
// key and splits a pattern); and a leading "-" (an option of the command),
// "!", "&", "@" or "~" (exclusion, intersection, a file of names, a
// regular expression); and all and ungrouped, Ansible's own groups. Only
// new hosts are checked (by hosts add, and as the first server of a new
// space): hosts already in the inventory can still be listed and removed.
utils::Error CheckNewHostName(const std::string& name);

}  // namespace types
