// The address, port and user Ansible connects to a host with, from every
// source of the host's variables. Each field has two names, the older
// (ansible_ssh_host, ansible_ssh_port, ansible_ssh_user) and the newer
// (ansible_host, ansible_port, ansible_user); Ansible resolves each name on
// its own by the ordinary precedence, and a non-null older value wins
// whatever the level of either, so that an all-wide ansible_ssh_host beats
// a host's own ansible_host.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "types/ansible_json.h"
#include "types/host_record.h"
#include "utils/error.h"

namespace types {

// Of sources in precedence order, what each field's two names end with:
// index 0 the address, 1 the port, 2 the user. An older address or port
// whose last value is null counts as unset (olderNulled tells it was
// written), while a null older user wins as no user at all, ssh's own, as
// Ansible has it; an empty text is a value. A newer name set to null
// counts as unset.
struct TConnectionNames {
  std::array<const AnsibleVarSource*, 3> older{};
  std::array<bool, 3> olderNulled{};
  std::array<const AnsibleVarSource*, 3> newer{};
};

TConnectionNames ResolveConnectionNames(std::span<const AnsibleVarSource> sources);

// The record's field bit of index i of TConnectionNames.
inline constexpr std::array<unsigned, 3> kConnectionFields = {kFieldHost, kFieldPort, kFieldUser};

// The address, port and user Ansible connects to a host with: the
// inventory name where no address is set, port 0 where none is set or the
// value is no port (ssh's own default then), an empty user where none is
// set. The views are the reader's (see ConnectionReader::Of).
struct TConnection {
  std::string_view Host;
  uint16_t Port = 0;
  std::string_view User;
};

// The connection of each of many hosts of one inventory (files as for
// AnsibleHostVarSources), from the last value of each of the six names
// alone: no list of a host's sources is made.
class ConnectionReader {
 public:
  ConnectionReader(const AnsibleInventory& inventory, const InventoryVarsFiles* files);

  // The connection of the host at index host, named name. The views last
  // up to the next call, and no longer than the inventory, files and name.
  TConnection Of(uint32_t host, std::string_view name);

 private:
  AnsibleLastValues last_;
  std::array<std::string, 3> made_;  // texts that are not a value's own bytes
};

// Under which names (a set of kFieldHost, kFieldPort, kFieldUser: the
// older ones) the host named host must hold the address, port and user in
// its own definitions in hosts.yml for Ansible to connect with them, given
// its sources in precedence order: those up to and including its own
// definitions (upTo, whose own values are the ones to be replaced), then
// those of host_vars/ (above), which win over hosts.yml. The older name is
// taken where the host's variables use it, since it wins at any level. A
// field that host_vars/ sets so that no value in hosts.yml can take effect
// is an error naming the variable and its file.
utils::Result<unsigned> PlanConnectionNames(std::string_view host, std::span<const AnsibleVarSource> upTo,
                                            std::span<const AnsibleVarSource> above);

}  // namespace types
