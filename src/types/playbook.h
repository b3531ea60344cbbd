// The playbook playbook.yml of a space: its first play, reading and writing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "utils/error.h"

namespace types {

struct Task {
  std::string Name;         // name
  std::string IncludeVars;  // include_vars

  bool operator==(const Task&) const = default;
};

struct PlaybookSource;  // the parsed file a play was read from, opaque

struct Playbook {
  std::string Hosts;               // hosts
  bool GatherFacts = false;        // gather_facts
  std::vector<Task> PreTasks;      // pre_tasks
  std::vector<std::string> Roles;  // roles

  // Set by ReadPlaybook: the document as read (all plays), so that
  // WritePlaybook keeps what the file held outside the model.
  std::shared_ptr<const PlaybookSource> source;
};

// Reads playbook.yml of dir and returns its first play. A file without a
// play fails; errors otherwise as ReadHosts.
utils::Result<Playbook> ReadPlaybook(const std::string& dir);

// Writes play as the (first) play of playbook.yml of dir.
utils::Error WritePlaybook(const std::string& dir, const Playbook& play);

}  // namespace types
