// Judging an edit of hosts.yml by what Ansible sees: the inventory Ansible
// builds from the file before the edit and from the text about to be
// written must differ only where the edit asked. Whatever else differs (a
// host that leaves a group it was merged into, a variable that moves, a
// group that appears) refuses the edit before anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/ansible_inventory.h"
#include "types/hosts.h"
#include "utils/error.h"

namespace types {

// What an edit asks of one host.
enum class THostEdit : uint8_t {
  Kept,     // nothing: Ansible must see it as before
  Changed,  // its fields (a new host too): it stands after the edit
  Removed,  // it goes: Ansible must not have it after the edit
};

struct TEditScope {
  // What the edit asks of the host of this name. Asked only of hosts
  // whose view differs, and of the regrouped host.
  std::function<THostEdit(std::string_view host)> asked;
  // The host whose groups the edit changes, if any, with the groups it
  // joins and leaves; every other host keeps its groups.
  std::string_view regrouped;
  std::vector<std::string> join;
  std::vector<std::string> leave;
  // Keys of hosts the edit removes from the file: Ansible must have none of
  // the hosts they name afterwards, whether or not its view of them
  // changed.
  std::vector<std::string> removed;
  // The four fields the edit gives a host it asks for, where it gives them:
  // Ansible must end up with exactly those.
  std::function<std::optional<THostProps>(std::string_view host)> fields;
};

// Whether after is before with only the change scope allows: every group
// with the same variables, children and hosts (asked hosts aside), new
// groups only among those joined, holding nothing but the regrouped host;
// every host not asked the same, in the same groups, with the same
// definitions; an asked host with the same variables beyond its four
// fields and in the groups intended. The error says, in the operator's
// words, what Ansible would see otherwise.
utils::Error JudgeInventoryEdit(const AnsibleInventory& before, const AnsibleInventory& after,
                                const TEditScope& scope);

}  // namespace types
