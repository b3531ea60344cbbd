// Values of an INI inventory as Ansible reads them: a text that is a Python
// literal (8080, True, None, 1e3, "abc", [1, 2], {'a': 1}) is that value,
// any other text stays text.
#pragma once

#include <string_view>

#include "utils/error.h"
#include "yaml/node.h"

namespace types {

// The value Ansible makes of text, as a node of doc that the inventory's
// JSON printer prints as Ansible does: an integer or float, a boolean, null,
// a list (of a tuple too), a mapping, or a text (quoted, so that it stays
// text however it is spelt). A literal Ansible reads but cannot print (a
// set, a complex number, the ellipsis, a key that is a list or a tuple) is
// an error: ansible-inventory crashes on it.
utils::Result<yaml::Node*> IniValue(std::string_view text, yaml::Document& doc);

}  // namespace types
