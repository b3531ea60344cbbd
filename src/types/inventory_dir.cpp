/*
 * Turns a path into one unsettled inventory. A path that is no directory goes straight to the file
 * reader; a directory is flattened into an ordered list of files, which are read in turn and
 * merged into a growing result. That order matters, because a file may name groups made by those
 * before it. The first error ends the read, and no partial inventory is returned.
 */
#include "types/inventory_dir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "types/ini_inventory.h"
#include "types/inventory_source.h"
#include "utils/path.h"

namespace types {
namespace {

// stat follows symbolic links, so a link to a directory counts as one. A failed stat gives false,
// and the path is then handled as a file.
bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of dir in byte order, without "." and "..".
utils::Result<std::vector<std::string>> entriesOf(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return utils::PathError("open", dir, errno);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    // Copies the name, since the next readdir may overwrite the entry it points into.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  // readdir promises no order. Bytes are compared, so "10" comes before "9" and "B" before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// The files of a directory source in the order Ansible reads them.
utils::Error collect(const std::string& dir, std::vector<std::string>& files) {
  auto names = entriesOf(dir);
  if (!names) return names.error();
  for (const std::string& name : *names) {
    // Tested before isDirectory, so a directory named group_vars or old.bak is passed over with
    // its contents.
    if (SkippedInventoryEntry(name)) continue;
    const std::string path = utils::JoinPath(dir, name);
    if (isDirectory(path)) {
      // The files of a subdirectory take its place in the list: a, b/x, c.
      if (utils::Error err = collect(path, files)) return err;
    } else {
      files.push_back(path);
    }
  }
  return {};
}

}  // namespace

bool SkippedInventoryEntry(const std::string& name) {
  static constexpr std::string_view kEndings[] = {".pyc", ".pyo", ".swp",  ".bak", "~",    ".rpm",  ".md",
                                                  ".txt", ".rst", ".orig", ".ini", ".cfg", ".retry"};
  if (name.starts_with('.') || name == "group_vars" || name == "host_vars" || name == "vars_plugins")
    return true;
  return std::any_of(std::begin(kEndings), std::end(kEndings),
                     [&](std::string_view end) { return name.ends_with(end); });
}

utils::Result<AnsibleInventory> ReadInventoryPath(const std::string& path, SourceConflicts& conflicts,
                                                  const KnownGroups& known) {
  if (!isDirectory(path)) return ReadInventoryFile(path, false, &known);
  std::vector<std::string> files;
  if (utils::Error err = collect(path, files)) return err;
  auto inventory = ReadIniInventory("", path, false);  // nothing yet: all and ungrouped
  if (!inventory) return inventory.error();
  std::string read = path;
  KnownGroups made = known;
  for (const std::string& file : files) {
    // Refilled from the merged result before each read, so the third file knows the groups of the
    // first two as well as known.
    for (const AnsibleGroup& g : inventory->groups) made.insert(g.name);
    auto next = ReadInventoryFile(file, false, &made);
    if (!next) return next.error();
    *inventory = MergeAnsibleSources(std::move(*inventory), *next, read, file, conflicts);
    read = file;
  }
  return inventory;
}

}  // namespace types
