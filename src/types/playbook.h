// The playbook playbook.yml of a space: its first play, reading and writing.
#pragma once

#include <functional>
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

// A change of playbook.yml worked out and checked as WritePlaybook checks
// it, but not written yet, so that an operation that changes other files
// too can learn that the play will take the change before it touches any.
struct PlaybookChange {
  std::function<utils::Error()> write;  // writes the change; nothing when the play is unchanged

  utils::Error Write() const { return write ? write() : utils::Error(); }
};

// What WritePlaybook would write, checked; an error is the one
// WritePlaybook would give, and nothing is written either way.
utils::Result<PlaybookChange> PreparePlaybook(const std::string& dir, const Playbook& play);

// A play of playbook.yml after the first, as the operator tells it apart:
// its name, its host pattern and its place among the plays (counted from 1,
// imports of other playbooks not counted), and the roles it lists.
struct OtherPlay {
  std::string Name;
  std::string Hosts;
  size_t Number = 0;
  std::vector<std::string> Roles;
};

// The plays after the first of the file play was read from.
std::vector<OtherPlay> OtherPlays(const Playbook& play);

// The roles named under dependencies of a role's meta file at path (plain
// names, or mappings naming the role under role or name). A file that
// cannot be read or decoded is an error; an empty one names none.
utils::Result<std::vector<std::string>> ReadRoleDependencies(const std::string& path);

}  // namespace types
