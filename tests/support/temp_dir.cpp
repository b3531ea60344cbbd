/*
 * Makes a uniquely named directory and, in the destructor, takes it down with two walks of its
 * tree. The first goes top down and unlocks directories; the second goes bottom up, since a
 * directory can be removed only once it is empty. Neither walk descends through symbolic links.
 * ReadFile and WriteFile throw when a file cannot be opened.
 */
#include "support/temp_dir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  // Make read-only directories removable again before removing their entries.
  ::chmod(path, 0755);
  return ::remove(path);
}

int unlockEntry(const char* path, const struct stat* st, int type, struct FTW*) {
  // A directory that cannot be read comes as FTW_DNR, not FTW_D, so its mode is tested too.
  if (type == FTW_D || S_ISDIR(st->st_mode)) ::chmod(path, 0755);
  return 0;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tamrosk-test-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Only ever remove what this object created: a directory named by mkdtemp.
  if (path_.find("/tamrosk-test-") == std::string::npos) return;
  ::nftw(path_.c_str(), unlockEntry, 16, FTW_PHYS);
  ::nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << content;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a dangling symbolic link exists.
  return ::lstat(path.c_str(), &st) == 0;
}

unsigned Mode(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace testing_support
