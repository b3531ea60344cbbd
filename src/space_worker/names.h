// Checks of the names that the operator gives for roles and groups before
// they become parts of paths or of the inventory. A role name is one
// directory below roles/; a name that would designate anything else is
// refused before any path is built from it. Host names have their rules in
// types/host_names.h, shared with the space's first server.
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

// Whether Ansible takes name as a new group without a warning: every
// character "_", a letter or a number of any script (superscripts, Roman
// numerals and digits of other scripts included; marks and joiners not),
// and the first no decimal digit of any script ("x٣" is taken, "٣x" not).
bool IsAnsibleGroupName(const std::string& name);

}  // namespace space_worker
