/*
 * Works out which variables files an inventory import must bring along, then puts them in place.
 * The planning half only reads: it holds the source's files for each name against the space's, and
 * returns the copies with their bytes already in memory, so the writing half never goes back to
 * the source. Clashes are added to the caller's list and planning goes on, while a read error ends
 * it, except for names that step out of their directory. The caller writes only when that list is
 * empty.
 */
#include "space_worker/import_vars.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "types/vars_dirs.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "utils/quote.h"

namespace space_worker {
namespace {

// The files of one name, with their bytes.
utils::Result<std::vector<VarsCopy>> filesOf(const std::string& dir, std::string_view kind,
                                             const std::string& name) {
  auto paths = types::FindVarsFiles(dir, kind, name);
  if (!paths) return paths.error();
  std::vector<VarsCopy> out;
  for (std::string& path : *paths) {
    auto bytes = utils::ReadStringFile(utils::JoinPath(dir, path));
    if (!bytes) return bytes.error();
    out.push_back({std::move(path), std::move(*bytes)});
  }
  return out;
}

// Compares whole components between slashes, so "a..b" passes. For "a/../b" the first slash is at
// 1 and gives "a"; the search resumes at 2, finds the slash at 4 and gives "..", which is true.
bool hasParentStep(std::string_view name) {
  for (size_t from = 0;;) {
    const size_t slash = name.find('/', from);
    if (name.substr(from, slash == std::string_view::npos ? slash : slash - from) == "..") return true;
    if (slash == std::string_view::npos) return false;
    from = slash + 1;
  }
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

utils::Result<std::vector<VarsCopy>> PlanVarsCopies(const std::string& sourceDir,
                                                    const std::string& sourceName, const std::string& workDir,
                                                    const std::vector<std::string>& groups,
                                                    const std::vector<std::string>& hosts,
                                                    std::vector<std::string>& conflicts) {
  std::vector<VarsCopy> copies;
  std::set<std::string> planned;
  for (const auto& [kind, names, what] :
       {std::tuple{"group_vars", &groups, "группы "}, std::tuple{"host_vars", &hosts, "хоста "}}) {
    // Without the directory beside the source no name has a file there:
    // one look instead of one for each of many hosts.
    if (!isDirectory(utils::JoinPath(sourceDir, kind))) continue;
    for (const std::string& name : *names) {
      // A name with a ".." component (Ansible warns about such group names
      // and reads them) would put its file outside group_vars/ or
      // host_vars/, even outside the space: no file of the source is
      // written there.
      if (hasParentStep(name)) {
        auto theirs = filesOf(sourceDir, kind, name);
        // A failed read counts as a conflict too, so nothing is dropped silently; a name with no
        // files there is simply skipped.
        if (!theirs || !theirs->empty())
          conflicts.push_back("файл переменных " + std::string(what) + utils::Quote(name) + " лежал бы вне " +
                              kind + "/, и он не копируется");
        continue;
      }
      auto theirs = filesOf(sourceDir, kind, name);
      if (!theirs) return theirs.error();
      if (theirs->empty()) continue;
      auto ours = filesOf(workDir, kind, name);
      if (!ours) return ours.error();
      if (!ours->empty()) {
        // Ansible reads only the space's files for the name: they must be
        // the source's, name for name and byte for byte.
        const bool sameNames =
            ours->size() == theirs->size() &&
            std::equal(ours->begin(), ours->end(), theirs->begin(),
                       [](const VarsCopy& a, const VarsCopy& b) { return a.relative == b.relative; });
        // Both lists are non-empty here, so element 0 exists in each for the message.
        if (!sameNames) {
          conflicts.push_back("для " + std::string(what) + utils::Quote(name) + " в пространстве уже есть " +
                              (*ours)[0].relative + ", и Ansible не прочтёт " + (*theirs)[0].relative +
                              " из " + sourceName);
          continue;
        }
        // The names matched position by position, so index i is the same file on both sides; each
        // differing file gets its own conflict.
        for (size_t i = 0; i < ours->size(); ++i) {
          if ((*ours)[i].bytes != (*theirs)[i].bytes)
            conflicts.push_back("файл " + (*ours)[i].relative + " есть и в пространстве, и рядом с " +
                                sourceName + ", с другим содержимым");
        }
        continue;
      }
      for (VarsCopy& file : *theirs) {
        // A path reached a second time, as when a name is listed twice, is neither copied nor
        // reported again.
        if (!planned.insert(file.relative).second) continue;
        const std::string target = utils::JoinPath(workDir, file.relative);
        // The path can exist even though the lookup by name found nothing in the space. It must
        // not become a copy: WriteVarsCopies records each file it writes in made, and the caller
        // deletes those on a later failure, which would take the operator's own file.
        if (utils::PathExists(target)) {
          auto bytes = utils::ReadStringFile(target);
          if (!bytes) return bytes.error();
          if (*bytes != file.bytes)
            conflicts.push_back("файл " + file.relative + " есть и в пространстве, и рядом с " + sourceName +
                                ", с другим содержимым");
          continue;
        }
        copies.push_back(std::move(file));
      }
    }
  }
  return copies;
}

utils::Error WriteVarsCopies(const std::string& workDir, const std::vector<VarsCopy>& copies,
                             std::vector<std::string>& made) {
  for (const VarsCopy& copy : copies) {
    // The directories on the way, from the top.
    for (size_t slash = copy.relative.find('/'); slash != std::string::npos;
         slash = copy.relative.find('/', slash + 1)) {
      // For "group_vars/all/x.yml" this gives "group_vars", then "group_vars/all"; the file itself
      // follows the last slash.
      const std::string dir = utils::JoinPath(workDir, copy.relative.substr(0, slash));
      // A directory that was already there stays out of made, so it is not up for removal when the
      // import is taken back.
      if (utils::PathExists(dir)) continue;
      if (utils::Error err = utils::CreateDir(dir)) return err;
      // Parents are recorded before their contents. The caller removes in reverse, so each
      // directory is empty by its turn.
      made.push_back(dir);
    }
    const std::string path = utils::JoinPath(workDir, copy.relative);
    if (utils::Error err = utils::WriteStringFile(path, copy.bytes)) return err;
    made.push_back(path);
  }
  return {};
}

}  // namespace space_worker
