// The variables files beside hosts.yml, group_vars/ and host_vars/, as
// Ansible finds and reads them: which files belong to a group or host, how
// a directory of them is walked, and what one file gives.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "types/ansible_inventory.h"
#include "utils/error.h"
#include "yaml/node.h"

namespace types {

// The files Ansible reads for the group or host name in the directory kind
// ("group_vars" or "host_vars") of dir, as paths relative to dir, in the
// order they apply. The first of name, name.yml, name.yaml, name.json that
// exists is the only source: a file, or a directory walked in code-point
// order, entering subdirectories without an extension and keeping files
// without one or with .yml, .yaml, .json, skipping names that begin with
// "." or end with "~". A missing directory or name gives nothing; a
// directory that cannot be listed is an error.
utils::Result<std::vector<std::string>> FindVarsFiles(const std::string& dir, std::string_view kind,
                                                      std::string_view name);

// What one variables file gives: its top-level variables in order (a later
// key of the same name after an earlier), none for a file that is empty or
// whose top level is false to Python. The variables point into document.
struct VarsFile {
  std::shared_ptr<const yaml::Document> document;
  std::vector<AnsibleVar> vars;
};

// Reads text, the file at path (named so in messages), as Ansible does: as
// JSON when it is JSON, else as YAML 1.1. A top level that Ansible cannot
// combine with other variables (a non-empty list, a text, a number), a
// whole-file vault (Ansible needs its password), a YAML error and a value
// Ansible's reader refuses are errors naming path.
utils::Result<VarsFile> ReadVarsText(std::string_view path, std::string text);

// The files of group_vars/ and host_vars/ that one command of Ansible
// reads, read and combined per group and per host: variables by group
// index and by host index, in the order they apply (inventory directory
// and playbook directory are one in a space, so each file counts once).
struct InventoryVarsFiles {
  std::vector<std::vector<AnsibleVar>> groups;
  std::vector<std::vector<AnsibleVar>> hosts;
  std::vector<std::shared_ptr<const yaml::Document>> documents;  // what the variables point into
  // Where the variables came from: for each group's and host's list, the
  // files in order, each with the end of its variables in that list.
  struct Span {
    std::string path;  // relative to the space
    size_t end;
  };
  std::vector<std::vector<Span>> groupFiles;
  std::vector<std::vector<Span>>
      hostFiles;  // Whole-file vaults passed over unread (see ReadInventoryVarsFiles), as
  // paths relative to the space.
  std::vector<std::string> vaulted;
};

// Which files a command needs: those of every group and host (--export),
// of the groups that hold hosts and of the hosts (--list), or of one host
// and its groups (--host).
enum class VarsReach { Export, List, Host };

// Reads the files of dir that the command reach needs (for Host, of the
// host at index host). The first file that fails fails the whole. With
// passVaults, a whole-file vault is passed over and listed in vaulted
// instead: for commands that can do without its variables.
utils::Result<InventoryVarsFiles> ReadInventoryVarsFiles(const std::string& dir,
                                                         const AnsibleInventory& inventory, VarsReach reach,
                                                         uint32_t host = 0, bool passVaults = false);

}  // namespace types
