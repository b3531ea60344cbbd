// Operations on an existing space: roles, hosts, the default host and the
// ansible-playbook run. One SpaceWorker serves one run of the tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utils/error.h"
#include "utils/logger.h"

namespace space_worker {

struct SpaceWorker {
  utils::Logger Log;       // the run's logger, owned by the worker
  std::string WorkDir;     // absolute, clean: the space directory
  std::string AnsibleBin;  // set by the install command only
  uint8_t AnsibleVerbose = 0;
  bool AnsibleCheck = false;  // a dry run: --check; set by the install command only
  bool AnsibleDiff = false;   // show the changes: --diff; likewise

  // Roles.
  utils::Error CreateRole(const std::string& name);
  utils::Error RemoveRole(const std::string& name);
  // The play's roles, in its order; json prints them as one JSON array.
  utils::Error ListRoles(bool json = false);

  // Hosts and the default host.
  // With a group, only the hosts Ansible counts in it.
  utils::Error ListHosts(const std::string& group = {});
  // The inventory as `ansible-inventory --list` prints it (exported: with
  // --export). Nothing but the JSON goes to standard output, so that it can
  // be piped. The variables of group_vars/ and host_vars/ are counted.
  utils::Error ListHostsJson(bool exported);
  // One host's variables as `ansible-inventory --host` prints them, or
  // with origin where each comes from and what it overrides; a name that
  // is no host of the inventory is an error.
  utils::Error ShowHost(const std::string& name, bool origin = false);
  // The hosts install --target target would run on, one name a line; a
  // target that selects none is an error, as ansible-playbook refuses it.
  utils::Error ListTargetHosts(const std::string& target);
  // With groups, the host becomes a member of each, in the order given.
  utils::Error HostsAdd(const std::string& name, const std::string& host, uint16_t port,
                        const std::string& user, const std::vector<std::string>& groups = {});
  // With groups, the host leaves the host tables of those only.
  utils::Error HostRemove(const std::string& name, const std::vector<std::string>& groups = {});
  // Adds the groups, hosts and variables of the inventory at path (a file
  // in Ansible's INI or YAML format) to hosts.yml, so that Ansible reads
  // the result as it reads hosts.yml and path together; a new host gets its
  // vars/<host>.vars.yml. A conflict between the two refuses the whole
  // before anything is written. dryRun prints the change of hosts.yml as a
  // unified diff instead and writes nothing.
  utils::Error ImportHosts(const std::string& path, bool dryRun);
  // The group tree as `ansible-inventory --graph [group]` prints it; all
  // without a group.
  utils::Error GraphHosts(const std::string& group = {});
  utils::Error SetDefaultHost(const std::string& name);
  utils::Result<std::string> GetDefaultHost();

  // The playbook run on one host. A target, or else the default host, that
  // names no host at all is refused before anything is printed or started;
  // so is a run on hosts that lack their variables file.
  utils::Error Install(bool generateOnly, const std::string& target, const std::vector<std::string>& roles);
};

// A worker with a new Logger at level verbose, for the absolute workDir;
// AnsibleBin and AnsibleVerbose stay empty.
SpaceWorker NewSpaceWorker(utils::LogVerbose verbose, const std::string& workDir);

}  // namespace space_worker
