// Checks of the names that the operator gives for roles and hosts before
// they become parts of paths. A role name is one directory below roles/, a
// host name one file name below vars/; a name that would designate anything
// else is refused before any path is built from it.
#pragma once

#include <string>

#include "utils/error.h"

namespace space_worker {

// Refuses a role name that is not exactly one directory name: the empty
// name, "." and "..", and names holding "/" or a NUL byte. Used before a
// role directory is removed.
utils::Error CheckRoleDirName(const std::string& name);

// CheckRoleDirName, and also refuses control characters and the other
// characters YAML reads as line breaks (the name is written into the text of
// tasks/main.yml, where a line break would add lines of its own), and then
// every name that cannot stand in the variable qv_install_<name>: only
// letters of any script, the digits 0-9 and "_" can. A role with any other
// name could never be installed on its own; the message proposes the name
// with "_" in place of each character that cannot stand.
utils::Error CheckNewRoleName(const std::string& name);

// Refuses a role name that would not reach ansible-playbook as the one
// variable qv_install_<name>=true: white space of any kind, "=", quotes and
// the backslash change how its key=value text is split, and "{{", "{%",
// "{#" start templating. Other names go through, so that roles made before
// the rules for new names can still be installed.
utils::Error CheckInstallRoleName(const std::string& name);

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
// regular expression). Only new hosts are checked: hosts already in the
// inventory can still be listed and removed.
utils::Error CheckNewHostName(const std::string& name);

// Whether Ansible takes name as a new group without a warning: letters of
// any script, digits and "_", not starting with a digit.
bool IsAnsibleGroupName(const std::string& name);

}  // namespace space_worker
