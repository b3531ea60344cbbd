// A space on disk for the tests of the space operations, and the capture of
// what an operation prints on standard output.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "space_worker/space_worker.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace space_worker_test {

inline constexpr char kHeader[] = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// playbook.yml of a new space; pass the lines of the roles entry.
inline std::string PlaybookText(const std::string& rolesEntry = "  roles: []\n") {
  return std::string(kHeader) +
         "- hosts: all\n"
         "  gather_facts: true\n"
         "  pre_tasks:\n"
         "    - name: Include vars\n"
         "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n" +
         rolesEntry;
}

// One host entry of hosts.yml as the writer lays it out.
inline std::string HostEntry(const std::string& key, const std::string& host, const std::string& port,
                             const std::string& user, const std::string& interpreter = "/usr/bin/python3") {
  return "    " + key + ":\n      ansible_host: " + host + "\n      ansible_port: " + port +
         "\n      ansible_user: " + user + "\n      ansible_python_interpreter: " + interpreter + "\n";
}

// hosts.yml holding the given host entries.
inline std::string HostsText(const std::string& entries) {
  if (entries.empty()) return std::string(kHeader) + "ungrouped:\n  hosts: {}\n";
  return std::string(kHeader) + "ungrouped:\n  hosts:\n" + entries;
}

using testing_support::Outcome;

using testing_support::CaptureStdout;

// Every entry below dir with its kind and, for files, content, one per line
// in path order: equal snapshots mean nothing on the disk changed.
inline std::string Snapshot(const std::string& dir) {
  static std::map<std::string, std::string>* entries;
  static std::string entriesRoot;
  entriesRoot = dir;
  std::map<std::string, std::string> found;
  entries = &found;
  ::nftw(
      dir.c_str(),
      [](const char* path, const struct stat* st, int, struct FTW*) {
        std::string what = S_ISDIR(st->st_mode)   ? "dir"
                           : S_ISLNK(st->st_mode) ? "link"
                                                  : "file " + testing_support::ReadFile(path);
        if (path != entriesRoot) (*entries)[path] = what;
        return 0;
      },
      16, FTW_PHYS);
  std::string text;
  for (const auto& [path, what] : found) text += path.substr(dir.size()) + ": " + what + "\n";
  return text;
}

// A new space at <temp>/space, as space creation leaves it: hosts.yml with
// the host default, the empty play, roles/ and vars/, and default.host.txt.
// The temporary directory around it lets tests see that nothing outside
// the space is touched.
class SpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    ASSERT_EQ(::mkdir(space_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path("roles").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path("vars").c_str(), 0755), 0);
    testing_support::WriteFile(Path("playbook.yml"), PlaybookText());
    testing_support::WriteFile(Path("hosts.yml"), HostsText(HostEntry("default", "127.0.0.1", "22", "root")));
    testing_support::WriteFile(Path("vars/default.vars.yml"), kHeader);
    testing_support::WriteFile(Path("default.host.txt"), "default");
  }

  std::string Path(const std::string& rel) const { return space_ + "/" + rel; }
  std::string Read(const std::string& rel) const { return testing_support::ReadFile(Path(rel)); }
  void Write(const std::string& rel, const std::string& text) const {
    testing_support::WriteFile(Path(rel), text);
  }
  bool Exists(const std::string& rel) const { return testing_support::Exists(Path(rel)); }

  // Runs op on a worker of this space at the given verbosity.
  Outcome Run(utils::LogVerbose verbose, const std::function<utils::Error(space_worker::SpaceWorker&)>& op) {
    space_worker::SpaceWorker worker = space_worker::NewSpaceWorker(verbose, space_);
    return CaptureStdout([&] { return op(worker); });
  }

  testing_support::TempDir tmp_;
  std::string space_ = tmp_ / "space";
};

}  // namespace space_worker_test
